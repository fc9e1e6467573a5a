/*
 * Turns a period mask into check boxes and back. OnInitDialog fills the members from
 * m_dwPeriodMask before the base class shows them; each click handler then reads all boxes with
 * UpdateData(TRUE), adjusts the members and writes them back with UpdateData(FALSE). GetMask
 * builds the mask from the period boxes alone, and OnOK and OnApply call it to store the result in
 * m_dwPeriodMask. A box's index is shared by kPeriodBits, kPeriodBoxIds, kPeriodTexts and
 * m_bPeriod, so these have to keep one order.
 */
#include "mapui/features/PPGTimeSelector.h"

#include <QCheckBox>
#include <QGroupBox>

#include "mapui/controls/PageControls.h"

namespace {

// All of kPeriodBits together: 0x15550 | 0x140000 | 0x400000. GetMask clears these bits before
// adding the checked ones, so a period missing here could never be unchecked.
constexpr DWORD kAllPeriods = 0x555550;
// Period boxes 0..6 are the Old Testament group, 7 and 8 the New
// Testament group, 9 is Modern.
constexpr int kLastOT = 6;
constexpr int kFirstNT = 7;
constexpr int kLastNT = 8;

const char* const kPeriodTexts[kPeriodCount] = {
    "&Canaanite:  ca. 2800 B.C. - ca. 1200 B.C.",
    "&Israelite Conquest:  ca. 1550 B.C. - ca. 1200 B.C.",
    "&Judges:  ca. 1200 B.C. - ca. 1000 B.C.",
    "&Kings:  ca. 1000 B.C. - ca. 600 B.C.",
    "&Divided Kingdom: 928 B.C. - 538 B.C.",
    "&Persian:  587 B.C. - ca. 325 B.C.",
    "Hellenistic:  &332 B.C. - ca. 62 B.C.",
    "Herodian:  3&7 B.C. - 5 B.C.",
    "&Roman:  ca. 62 B.C. - ca. 150 A.D.",
    "&Modern",
};
constexpr int kOTBoxTops[7] = {18, 29, 40, 51, 62, 73, 84};
// Counted from the group's first box: box 8 takes entry 8 - 7 = 1, which is 125.
constexpr int kNTBoxTops[2] = {113, 125};

}  // namespace

CPPGTimeSelector::CPPGTimeSelector() : CPropertyPage(196, 157, "Time Periods") {}

void CPPGTimeSelector::BuildControls(plat::DialogTemplate& t)
{
    // Each group's own box stands in the caption of its frame.
    t.Add(-1, 7, 7, 180, 91, new QGroupBox);
    // The caption box covers the frame's line behind its text.
    mapui::AddCheck(t, IDC_OT_PERIOD, 14, 7, 84, 10, "Old Testament Period", [this] { OnOTPeriod(); })
        ->setAutoFillBackground(true);
    // The handler captures i by value, as the loop variable is gone when the click comes.
    for (int i = 0; i <= kLastOT; ++i)
        mapui::AddCheck(t, kPeriodBoxIds[i], 14, kOTBoxTops[i], 166, 10, kPeriodTexts[i],
                        [this, i] { OnPeriodClicked(i); });
    t.Add(-1, 7, 102, 180, 36, new QGroupBox);
    mapui::AddCheck(t, IDC_NT_PERIOD, 14, 102, 88, 10, "New Testament Period", [this] { OnNTPeriod(); })
        ->setAutoFillBackground(true);
    for (int i = kFirstNT; i <= kLastNT; ++i)
        mapui::AddCheck(t, kPeriodBoxIds[i], 14, kNTBoxTops[i - kFirstNT], 166, 10, kPeriodTexts[i],
                        [this, i] { OnPeriodClicked(i); });
    mapui::AddCheck(t, kPeriodBoxIds[9], 14, 141, 166, 10, kPeriodTexts[9], [this] { OnPeriodClicked(9); });
}

void CPPGTimeSelector::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_OT_PERIOD, m_bOTPeriod);
    DDX_Check(pDX, IDC_NT_PERIOD, m_bNTPeriod);
    for (int i = 0; i < kPeriodCount; ++i)
        DDX_Check(pDX, kPeriodBoxIds[i], m_bPeriod[i]);
}

BOOL CPPGTimeSelector::OnInitDialog()
{
    // Boxes are only ever set here: what the constructor cleared stays so.
    for (int i = 0; i < kPeriodCount; ++i)
        if (m_dwPeriodMask & kPeriodBits[i])
            m_bPeriod[i] = TRUE;
    // One period is enough to check the group's box here: a mask of 0x10 checks the first period
    // and the Old Testament box.
    if (m_dwPeriodMask & kOldTestamentPeriods)
        m_bOTPeriod = TRUE;
    if (m_dwPeriodMask & kNewTestamentPeriods)
        m_bNTPeriod = TRUE;
    return CPropertyPage::OnInitDialog();
}

// Gives the group box as a pointer to member, as a static method has no page to point into. For a
// box in no group it returns false and leaves the outputs as they were.
bool CPPGTimeSelector::GroupOf(int box, int* first, int* last, BOOL CPPGTimeSelector::** groupBox)
{
    if (box >= 0 && box <= kLastOT) {
        *first = 0;
        *last = kLastOT;
        *groupBox = &CPPGTimeSelector::m_bOTPeriod;
        return true;
    }
    if (box >= kFirstNT && box <= kLastNT) {
        *first = kFirstNT;
        *last = kLastNT;
        *groupBox = &CPPGTimeSelector::m_bNTPeriod;
        return true;
    }
    return false;
}

void CPPGTimeSelector::OnOTPeriod()
{
    // The click has turned the box over already; take it as it now is.
    UpdateData(TRUE);
    for (int i = 0; i <= kLastOT; ++i)
        m_bPeriod[i] = m_bOTPeriod ? TRUE : FALSE;
    UpdateData(FALSE);
}

void CPPGTimeSelector::OnNTPeriod()
{
    UpdateData(TRUE);
    for (int i = kFirstNT; i <= kLastNT; ++i)
        m_bPeriod[i] = m_bNTPeriod ? TRUE : FALSE;
    UpdateData(FALSE);
}

void CPPGTimeSelector::OnPeriodClicked(int box)
{
    UpdateData(TRUE);
    int first = 0;
    int last = 0;
    BOOL CPPGTimeSelector::*group = nullptr;
    if (GroupOf(box, &first, &last, &group)) {
        const BOOL now = m_bPeriod[box];
        bool othersAlike = true;
        // The values are compared as true or false. With 7 and 8 clear, checking 7 leaves the
        // group box alone; checking 8 as well makes both alike and checks it. Clearing 7 again
        // leaves it checked until 8 is cleared too.
        for (int i = first; i <= last; ++i)
            if (i != box && (m_bPeriod[i] != FALSE) != (now != FALSE))
                othersAlike = false;
        // The group box follows when the whole group agrees.
        if (othersAlike)
            this->*group = now ? TRUE : FALSE;
    }
    UpdateData(FALSE);
}

DWORD CPPGTimeSelector::GetMask()
{
    // A page never shown keeps the mask it was given.
    if (!WasShown())
        return m_dwPeriodMask;
    UpdateData(TRUE);
    // Given 0x400013 and only boxes 0 and 1 checked, this keeps 0x3, and the loop adds 0x10 and
    // 0x40 for 0x53.
    DWORD mask = m_dwPeriodMask & ~kAllPeriods;
    for (int i = 0; i < kPeriodCount; ++i)
        if (m_bPeriod[i])
            mask |= kPeriodBits[i];
    m_dwPeriodMask = mask;
    return mask;
}

BOOL CPPGTimeSelector::OnApply()
{
    // Called for what it stores in m_dwPeriodMask; the returned value is not needed.
    GetMask();
    return CPropertyPage::OnApply();
}

void CPPGTimeSelector::OnOK()
{
    GetMask();
    CPropertyPage::OnOK();
}
