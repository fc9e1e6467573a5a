// The Feature Code, Links and Time Periods pages of the object sheets
// through the dialog runner: the category and code lists, the link list
// with its sorting, moves and in-place names, the "Information Link"
// dialog, what OK does to the object's links (and what a Links tab never
// opened does not), and the periods the boxes give back.
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <gtest/gtest.h>

#include "mapengine/objects/BezierArrow.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/InformationLink.h"
#include "mapui/features/PPGTimeSelector.h"
#include "mapui/objectsheet/InfoLinkDialog.h"
#include "mapui/objectsheet/LinkListCtrl.h"
#include "mapui/objectsheet/PPGFeatureCode.h"
#include "mapui/objectsheet/PPGInfoLink.h"
#include "platform/ui/links.h"
#include "tests/mapui/SheetRig.h"

namespace {

// The data is text for each kind: an address for a web page, a number in digits for an article.
// SetData takes the data first and the kind second.
std::unique_ptr<CInformationLink> Link(int kind, const std::string& data, const std::string& caption)
{
    auto link = std::make_unique<CInformationLink>();
    link->SetData(data, kind);
    link->SetCaption(caption);
    return link;
}

// The links move into the arrow in the order given. The arrow keeps a plain pointer to the rig's
// engine, so the rig must be declared first and outlive it.
std::unique_ptr<CBezierArrow> ArrowWith(SheetRig& rig, std::vector<std::unique_ptr<CInformationLink>> links)
{
    auto arrow = std::make_unique<CBezierArrow>();
    arrow->m_pMapEngine = &rig.engine;
    for (auto& l : links)
        arrow->AddLink(std::move(l));
    return arrow;
}

// The start order is sorted neither by caption nor by type, so keeping, sorting and moving all
// give different results. The two web pages with an article between them make a sort by type
// settle a tie.
std::unique_ptr<CBezierArrow> ThreeLinks(SheetRig& rig)
{
    // Filled with push_back because an initializer list copies its elements and unique_ptr can't
    // be copied.
    std::vector<std::unique_ptr<CInformationLink>> links;
    links.push_back(Link(LINK_WEBPAGE, "http://b.example/", "Bravo"));
    links.push_back(Link(LINK_ARTICLE, "12", "Charlie"));
    links.push_back(Link(LINK_WEBPAGE, "http://a.example/", "Alpha"));
    return ArrowWith(rig, std::move(links));
}

// Reads what the object itself holds. Together with RowTexts, which reads the page's list, it
// tells changes still pending on the page from those that OK has stored.
std::vector<std::string> Captions(CGraphicObject& o)
{
    std::vector<std::string> out;
    for (int i = 0; i < o.GetLinkCount(); ++i)
        out.push_back(o.GetLink(i)->GetCaption());
    return out;
}

// Column 0 holds the description, 1 the name of the kind and 2 the data.
std::vector<std::string> RowTexts(const CLinkListCtrl& list, int column = 0)
{
    std::vector<std::string> out;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        out.push_back(list.topLevelItem(row)->text(column).toStdString());
    return out;
}

// Makes the row current, which is what the Remove, Edit, Up and Down buttons act on.
void SelectRow(CLinkListCtrl& list, int row) { list.setCurrentItem(list.topLevelItem(row)); }

// Fills the "Information Link" dialog as a user does and presses OK.
struct LinkAnswer {
    // In each of the three members null leaves the dialog's field as it is, while an empty string
    // is entered as empty text. The second answer of the add and edit test depends on that
    // difference.
    const char* description;
    // The text shown in the combo box, not a LINK_ constant.
    const char* kindName;
    const char* data;
};
// Plays the user on the dialog, in the order kind, then data. A dialog of another type is recorded
// as a failure and cancelled, so the page goes on as if nothing had been entered.
int AnswerLinkDialog(QDialog& d, const LinkAnswer& a, std::string* kindShown = nullptr)
{
    auto* dlg = dynamic_cast<CInfoLinkDialog*>(&d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg)
        return IDCANCEL;
    auto* kinds = dlg->GetDlgItemAs<QComboBox>(IDC_LINK_KIND);
    // Read before the kind is changed below, so it gives the kind the dialog opened with.
    if (kindShown)
        *kindShown = kinds->currentText().toStdString();
    if (a.description)
        dlg->GetDlgItemAs<QLineEdit>(IDC_LINK_DESCRIPTION)->setText(QString::fromUtf8(a.description));
    // findText matches the visible name; an unknown one gives -1, which leaves the combo box with
    // no kind chosen.
    if (a.kindName)
        kinds->setCurrentIndex(kinds->findText(QString::fromUtf8(a.kindName)));
    if (a.data)
        dlg->GetDlgItemAs<QLineEdit>(IDC_LINK_DATA)->setText(QString::fromUtf8(a.data));
    // IDOK only presses the button. The dialog still judges the data, and can refuse it with a
    // message.
    return IDOK;
}

// Builds a text object with the point count of a Bezier curve, the given category and code (-1 for
// none), and the rig's engine, which must outlive it.
std::unique_ptr<CBezierText> CurvedText(SheetRig& rig, const char* text, int category, int code)
{
    auto t = std::make_unique<CBezierText>();
    t->m_pMapEngine = &rig.engine;
    t->m_strText = text;
    t->m_nPoints = kBezierPoints;
    t->m_nCategory = category;
    t->m_nCode = code;
    return t;
}

}  // namespace

TEST(FeatureCodePage, ListsTheCategoriesAndTheNamedCodesOfTheChosenOne)
{
    SheetRig rig;
    auto text = CurvedText(rig, "Jordan", 2, 129);
    rig.onSheet = [&](CGOProperties& sheet) {
        EXPECT_TRUE(sheet.SetActivePage(&sheet.m_FeatureCode));
        CPPGFeatureCode& page = sheet.m_FeatureCode;
        EXPECT_EQ(page.m_CategoryList->count(), 9);
        EXPECT_EQ(page.m_CategoryList->item(0)->text().toStdString(), "Administrative Boundary");
        // The object's category 2 and code 129 come up as the chosen entries, here read by their
        // names.
        EXPECT_EQ(page.m_CategoryList->currentItem()->text().toStdString(), "Hydrographic");
        EXPECT_EQ(page.m_CodeList->count(), 10);
        EXPECT_EQ(page.m_CodeList->currentItem()->text().toStdString(), "River");
        // Another category refills the codes, with none chosen.
        page.m_CategoryList->setCurrentRow(3);
        EXPECT_EQ(page.m_CodeList->count(), 9);
        EXPECT_EQ(page.m_CodeList->item(4)->text().toStdString(), "City");
        // Row 3 stands for category 8 and row 4 for code 205, so the page has to translate rows
        // into values; storing the row numbers would give 3 and 4.
        page.m_CodeList->setCurrentRow(4);
        return IDOK;
    };
    text->ShowProperties();
    EXPECT_EQ(text->m_nCategory, 8);
    EXPECT_EQ(text->m_nCode, 205);
}

TEST(FeatureCodePage, ACategoryOfNoneShowsTheFirstCategorysCodesAndKeepsTheValues)
{
    SheetRig rig;
    // -1 in both means that no category and no code has been given.
    auto text = CurvedText(rig, "Nowhere", -1, -1);
    rig.onSheet = [&](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_FeatureCode);
        CPPGFeatureCode& page = sheet.m_FeatureCode;
        // Nothing is chosen, though the code list is filled from the first category. The two lists
        // are thus out of step here on purpose.
        EXPECT_EQ(page.m_CategoryList->currentRow(), -1);
        std::vector<std::string> codes;
        for (int i = 0; i < page.m_CodeList->count(); ++i)
            codes.push_back(page.m_CodeList->item(i)->text().toStdString());
        EXPECT_EQ(codes, (std::vector<std::string>{"Country", "State", "Territory", "County"}));
        return IDOK;
    };
    text->ShowProperties();
    // OK must not take the first category for a choice merely because its codes were on show.
    EXPECT_EQ(text->m_nCategory, -1);
    EXPECT_EQ(text->m_nCode, -1);
}

TEST(LinksPage, RemovingTheMiddleOfThreeKeepsTheOthersInOrder)
{
    SheetRig rig;
    auto arrow = ThreeLinks(rig);
    rig.onSheet = [&](CGOProperties& sheet) {
        EXPECT_TRUE(sheet.SetActivePage(&sheet.m_InfoLink));
        CLinkListCtrl& list = *sheet.m_InfoLink.m_LinkList;
        EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"Bravo", "Charlie", "Alpha"}));
        EXPECT_EQ(RowTexts(list, 1), (std::vector<std::string>{"Web Page", "Orvan Article", "Web Page"}));
        EXPECT_EQ(RowTexts(list, 2)[0], "http://b.example/");
        SelectRow(list, 1);
        // The row leaves the page's list at once; the arrow keeps its three links until OK.
        Control<QPushButton>(sheet.m_InfoLink, IDC_LINK_REMOVE)->click();
        EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"Bravo", "Alpha"}));
        return IDOK;
    };
    arrow->ShowProperties();
    // Removing from the middle would expose links matched by position: the last one must move up
    // with its own caption.
    EXPECT_EQ(Captions(*arrow), (std::vector<std::string>{"Bravo", "Alpha"}));
}

TEST(LinksPage, SortingByTypeTogglesAndOkStoresTheSortedOrder)
{
    SheetRig rig;
    auto arrow = ThreeLinks(rig);
    rig.onSheet = [&](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_InfoLink);
        CLinkListCtrl& list = *sheet.m_InfoLink.m_LinkList;
        // Web pages sort by their descriptions among themselves.
        list.OnColumnClick(1);
        EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"Charlie", "Alpha", "Bravo"}));
        // The second click reverses the whole order, ties included: Bravo now comes before Alpha.
        list.OnColumnClick(1);
        EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"Bravo", "Alpha", "Charlie"}));
        // A third click returns to ascending, so the direction alternates and doesn't stick after
        // the first reversal.
        list.OnColumnClick(1);
        EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"Charlie", "Alpha", "Bravo"}));
        return IDOK;
    };
    arrow->ShowProperties();
    // The arrow takes the row order as the order of its links, so a sort made for viewing is kept
    // once OK is pressed.
    EXPECT_EQ(Captions(*arrow), (std::vector<std::string>{"Charlie", "Alpha", "Bravo"}));
}

TEST(LinksPage, MovesStopAtTheEndsAndRenamesInPlaceAreKept)
{
    SheetRig rig;
    auto arrow = ThreeLinks(rig);
    rig.onSheet = [&](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_InfoLink);
        CPPGInfoLink& page = sheet.m_InfoLink;
        CLinkListCtrl& list = *page.m_LinkList;
        // Copied before the moves, to show that a move past either end changes nothing.
        const std::vector<std::string> start = RowTexts(list);
        SelectRow(list, 0);
        // The first row has nowhere to go up; it must not wrap round to the end.
        Control<QPushButton>(page, IDC_LINK_UP)->click();
        EXPECT_EQ(RowTexts(list), start);
        SelectRow(list, 2);
        Control<QPushButton>(page, IDC_LINK_DOWN)->click();
        EXPECT_EQ(RowTexts(list), start);
        // Alpha, still selected after the refused move down, changes places with Charlie.
        Control<QPushButton>(page, IDC_LINK_UP)->click();
        EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"Bravo", "Alpha", "Charlie"}));
        // The moved row stays selected and moves on.
        Control<QPushButton>(page, IDC_LINK_UP)->click();
        EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
        // A name typed in place, longer than the 99 characters kept.
        list.topLevelItem(2)->setText(0, QString(120, QChar('x')));
        // The text is cut in the list as soon as it is set, so the user sees the 99 characters
        // that OK will store.
        EXPECT_EQ(list.topLevelItem(2)->text(0).size(), 99);
        return IDOK;
    };
    arrow->ShowProperties();
    // The renamed row is Charlie's, last after the two moves, so both the new order and the new
    // caption reach the arrow.
    EXPECT_EQ(Captions(*arrow), (std::vector<std::string>{"Alpha", "Bravo", std::string(99, 'x')}));
}

TEST(LinksPage, AddAndEditGoThroughTheInformationLinkDialog)
{
    SheetRig rig;
    auto arrow = ThreeLinks(rig);
    std::string kindOnEdit;
    // Used in the order the dialogs open: the first for Add, the second for Edit. Reordering the
    // clicks below means reordering these.
    std::vector<LinkAnswer> answers = {
        {"Nile", "Web Page", "www.nile.example"},  // a bare host gets a scheme
        {"", "Orvan Article", "77"},              // an empty description: the kind's caption
    };
    size_t next = 0;
    rig.onOther = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Information Link");
        // Counts the dialogs. A third one would make answers.at throw instead of passing
        // unnoticed, and index 1 picks the Edit dialog for recording its kind.
        const size_t at = next++;
        return AnswerLinkDialog(d, answers.at(at), at == 1 ? &kindOnEdit : nullptr);
    };
    rig.onSheet = [&](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_InfoLink);
        CPPGInfoLink& page = sheet.m_InfoLink;
        Control<QPushButton>(page, IDC_LINK_ADD)->click();
        EXPECT_EQ(page.m_LinkList->topLevelItemCount(), 4);
        // Row 1 is Charlie, the article, so the edit changes a number and a caption but not the
        // kind.
        SelectRow(*page.m_LinkList, 1);
        Control<QPushButton>(page, IDC_LINK_EDIT)->click();
        return IDOK;
    };
    arrow->ShowProperties();
    // The dialog opens on the table's last kind, whatever the link's.
    EXPECT_EQ(kindOnEdit, "Message");
    // Three links and the added one. The fatal form is used since the lines below index into them.
    ASSERT_EQ(arrow->GetLinkCount(), 4);
    EXPECT_EQ(arrow->GetLink(1)->GetKind(), LINK_ARTICLE);
    EXPECT_EQ(arrow->GetLink(1)->GetNumber(), 77);
    // The description was left empty, so the caption is made from the kind and the new number 77.
    EXPECT_EQ(arrow->GetLink(1)->GetCaption(), "Article #77");
    EXPECT_EQ(arrow->GetLink(3)->GetKind(), LINK_WEBPAGE);
    EXPECT_EQ(arrow->GetLink(3)->GetURL(), "http://www.nile.example");
    EXPECT_EQ(arrow->GetLink(3)->GetCaption(), "Nile");
}

TEST(LinksPage, DataNotValidForTheKindKeepsTheDialogOpenWithItsMessage)
{
    SheetRig rig;
    auto arrow = ThreeLinks(rig);
    // An article needs a number, and these words are not one. The caption and the kind are changed
    // in the same answer, so a partial update would show.
    rig.onOther = [&](QDialog& d) { return AnswerLinkDialog(d, {"Oops", "Orvan Article", "no number"}); };
    rig.onSheet = [&](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_InfoLink);
        SelectRow(*sheet.m_InfoLink.m_LinkList, 0);
        Control<QPushButton>(sheet.m_InfoLink, IDC_LINK_EDIT)->click();
        return IDOK;
    };
    arrow->ShowProperties();
    // Exactly one message for the one refused OK; a second would mean the check ran twice.
    ASSERT_EQ(rig.sink->boxes.size(), 1u);
    EXPECT_EQ(rig.sink->boxes[0].text, "Dude, that data is hosed!  Try again, loser.");
    EXPECT_EQ(rig.sink->boxes[0].type, static_cast<UINT>(MB_OK));
    // The refused edit changed nothing.
    EXPECT_EQ(Captions(*arrow), (std::vector<std::string>{"Bravo", "Charlie", "Alpha"}));
    // Bravo is still a web page: the kind chosen in the refused dialog was not applied ahead of
    // the data check.
    EXPECT_EQ(arrow->GetLink(0)->GetKind(), LINK_WEBPAGE);
}

TEST(LinksPage, ALinksTabNeverOpenedLeavesTheLinksAloneAndAnOpenedOneKeepsThirty)
{
    SheetRig rig;
    // Longer than the 99 characters the page keeps, so it shows whether a caption has passed
    // through the page.
    const std::string longCaption(150, 'c');
    std::vector<std::unique_ptr<CInformationLink>> links;
    // One link more than the page holds. Captions from L1 to L30 follow the long one, and L30 is
    // the one over the limit.
    for (int i = 0; i < 31; ++i)
        links.push_back(Link(LINK_ARTICLE, std::to_string(i), i == 0 ? longCaption : "L" + std::to_string(i)));
    auto arrow = ArrowWith(rig, std::move(links));
    rig.onSheet = [](CGOProperties&) { return IDOK; };
    arrow->ShowProperties();
    // OK without opening the tab must not write the page's list back: that would cost the 31st
    // link and cut the long caption.
    ASSERT_EQ(arrow->GetLinkCount(), 31);
    EXPECT_EQ(arrow->GetLink(0)->GetCaption(), longCaption);

    // Shown, the page holds 30 and a 31st cannot be added.
    rig.onOther = [](QDialog& d) {
        ADD_FAILURE() << "no dialog for a full page: " << d.windowTitle().toStdString();
        return IDCANCEL;
    };
    rig.onSheet = [](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_InfoLink);
        EXPECT_EQ(sheet.m_InfoLink.m_LinkList->topLevelItemCount(), 30);
        Control<QPushButton>(sheet.m_InfoLink, IDC_LINK_ADD)->click();
        return IDOK;
    };
    arrow->ShowProperties();
    // Once the tab has been shown, OK replaces the arrow's links with the page's, so the 31st is
    // gone and the first caption is cut to 99.
    EXPECT_EQ(arrow->GetLinkCount(), 30);
    EXPECT_EQ(arrow->GetLink(0)->GetCaption(), std::string(99, 'c'));

    // Cancel, after changes, leaves them all.
    rig.onSheet = [](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_InfoLink);
        SelectRow(*sheet.m_InfoLink.m_LinkList, 0);
        // Changes only the page's list, which Cancel discards, so the count below stays at 30.
        Control<QPushButton>(sheet.m_InfoLink, IDC_LINK_REMOVE)->click();
        return IDCANCEL;
    };
    arrow->ShowProperties();
    EXPECT_EQ(arrow->GetLinkCount(), 30);
}

TEST(LinksPage, AnEditedLinkToALocalFileAsksBeforeItOpens)
{
    SheetRig rig;
    // Starts without links, so the one added through the dialog is at index 0.
    auto arrow = ArrowWith(rig, {});
    rig.onOther = [&](QDialog& d) { return AnswerLinkDialog(d, {"Secrets", "Web Page", "file:///etc/passwd"}); };
    rig.onSheet = [](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_InfoLink);
        Control<QPushButton>(sheet.m_InfoLink, IDC_LINK_ADD)->click();
        return IDOK;
    };
    arrow->ShowProperties();
    ASSERT_EQ(arrow->GetLinkCount(), 1);
    EXPECT_EQ(arrow->GetLink(0)->GetURL(), "file:///etc/passwd");

    std::vector<std::string> opened;
    // Replaced by a recorder, so that following the link can't start a real program and the test
    // can see whether an opening was asked for.
    plat::LinkOpener saved = plat::SetLinkOpener([&](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    // Queued before Follow, which puts its question and needs the answer while it runs.
    rig.sink->Answer(IDNO);
    arrow->GetLink(0)->m_pEngine = &rig.engine;
    arrow->GetLink(0)->Follow();
    // Put back before the checks. A failing ASSERT leaves the test at once, and the recorder
    // refers to a local vector that would then be gone.
    plat::SetLinkOpener(saved);
    // The answer was No, so the opener must not have been called at all.
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(rig.sink->boxes.size(), 1u);
    // The question names the target, so the user can tell what would be opened.
    EXPECT_NE(rig.sink->boxes[0].text.find("file:///etc/passwd"), std::string::npos);
}

TEST(LinksPage, TheFirstIsDefaultObjectIdAndHighlightReachTheObject)
{
    SheetRig rig;
    auto arrow = ThreeLinks(rig);
    // The opposite of what the page will be given, so the check at the end can only pass if OK
    // stored it.
    arrow->m_bFirstIsDefault = FALSE;
    arrow->m_lObjectID = 5;
    rig.onSheet = [](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_InfoLink);
        CPPGInfoLink& page = sheet.m_InfoLink;
        EXPECT_EQ(Control<QLineEdit>(page, IDC_LINK_OBJECT_ID)->text().toStdString(), "5");
        Control<QCheckBox>(page, IDC_LINK_FIRST_DEFAULT)->setChecked(true);
        TypeText(page, IDC_LINK_OBJECT_ID, "4242");
        // Choosing this button leads to GOF_DARKEN being set and GOF_GLOW staying clear after OK.
        Control<QRadioButton>(page, 1152)->setChecked(true);
        return IDOK;
    };
    arrow->ShowProperties();
    EXPECT_TRUE(arrow->m_bFirstIsDefault);
    EXPECT_EQ(arrow->m_lObjectID, 4242);
    EXPECT_TRUE(arrow->m_dwFlags & GOF_DARKEN);
    EXPECT_FALSE(arrow->m_dwFlags & GOF_GLOW);

    // Not a number: the page keeps the user on it.
    rig.onSheet = [&](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_InfoLink);
        // Begins with digits, so a lenient conversion would accept it as 12. The page must refuse
        // the text as a whole.
        TypeText(sheet.m_InfoLink, IDC_LINK_OBJECT_ID, "12abc");
        // Leaving the page is where the text is checked: the change of page is refused and false
        // comes back.
        EXPECT_FALSE(sheet.SetActivePage(0));
        EXPECT_EQ(rig.sink->boxes.back().text, "Please enter an integer.");
        return IDCANCEL;
    };
    arrow->ShowProperties();
    // Still the number stored by the first run; neither the refused text nor a 12 taken from it
    // got through.
    EXPECT_EQ(arrow->m_lObjectID, 4242);
}

TEST(TimePeriodsPage, AnObjectsPeriodsComeBackAsTheBoxesSay)
{
    SheetRig rig;
    auto text = CurvedText(rig, "Jordan", 2, 129);
    // A single Old Testament period, so its group box is on while six of its seven periods are
    // off.
    text->m_dwPeriods = 0x10;
    // Opened and OK'd: the group box of Canaanite adds no other period.
    rig.onSheet = [](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_TimeSelector);
        EXPECT_TRUE(Control<QCheckBox>(sheet.m_TimeSelector, IDC_OT_PERIOD)->isChecked());
        return IDOK;
    };
    text->ShowProperties();
    // Had OK read the group box instead of the single periods, the result would be 0x15550.
    EXPECT_EQ(text->m_dwPeriods, 0x10u);
    rig.onSheet = [](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_TimeSelector);
        // The second run starts from the 0x10 just stored and adds Modern, 0x400000.
        Control<QCheckBox>(sheet.m_TimeSelector, kPeriodBoxIds[9])->click();
        // The group was clear, so one click sets both of its periods, 0x40000 and 0x100000.
        Control<QCheckBox>(sheet.m_TimeSelector, IDC_NT_PERIOD)->click();
        return IDOK;
    };
    text->ShowProperties();
    // The three parts make 0x540010; the period from the start is kept beside the new ones.
    EXPECT_EQ(text->m_dwPeriods, 0x10u | 0x140000u | 0x400000u);
}
