// The "Time Periods" page: the periods of history, as a bit mask, that an
// object belongs to (in the object sheets) or that the map shows (in the
// "Map Features" sheet). One box per period, in two groups whose own boxes
// check or clear the whole group, and "&Modern".
//
// The mask is what the period boxes say: a group box only sets and clears
// its periods, so opening the page and pressing OK gives back the mask it
// was given. Bits that are no period stay as they were.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/dialogs/propertysheet.h"

class CMapView;

// The ten periods, oldest first, and the two groups.
constexpr int kPeriodCount = 10;
constexpr DWORD kPeriodBits[kPeriodCount] = {0x10,    0x40,    0x100,    0x400,    0x1000,
                                             0x4000,  0x10000, 0x40000,  0x100000, 0x400000};
constexpr DWORD kOldTestamentPeriods = 0x15550;
constexpr DWORD kNewTestamentPeriods = 0x140000;
constexpr DWORD kModernPeriod = 0x400000;
constexpr int IDC_OT_PERIOD = 1030;
constexpr int IDC_NT_PERIOD = 1031;
// The period boxes' ids, in the order of kPeriodBits.
constexpr int kPeriodBoxIds[kPeriodCount] = {123, 132, 133, 134, 135, 136, 137, 138, 139, 140};

class CPPGTimeSelector : public CPropertyPage {
public:
    CPPGTimeSelector();

    // The mask the period boxes give, with the bits of the mask that are
    // no period kept.
    DWORD GetMask();

    BOOL OnInitDialog() override;
    // OK and Apply both take the mask first.
    BOOL OnApply() override;
    void OnOK() override;

    void OnOTPeriod();
    void OnNTPeriod();
    void OnPeriodClicked(int box);

    BOOL m_bPeriod[kPeriodCount] = {};
    BOOL m_bOTPeriod = FALSE;
    BOOL m_bNTPeriod = FALSE;
    CMapView* m_pMapEngine = nullptr;
    DWORD m_dwPeriodMask = 0;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // The group box of a period box and the boxes of its group; Modern is
    // in none.
    static bool GroupOf(int box, int* first, int* last, BOOL CPPGTimeSelector::** groupBox);
};
