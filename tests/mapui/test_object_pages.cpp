// The pages of curved text, arrow, text block and size through the dialog
// runner, their font and colour choices, the "Text Attributes" dialog, the
// colour swatch and the line-style list.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "mapengine/draw/GOUtility.h"
#include "mapengine/objects/BezierArrow.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/TextBlock.h"
#include "mapui/controls/ColorWnd.h"
#include "mapui/controls/LineStyleCombo.h"
#include "mapui/objectsheet/ObjectFontChoice.h"
#include "mapui/objectsheet/TextAttributesDlg.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/gdiconst.h"
#include "platform/ui/gdi/syscolors.h"
#include "tests/mapui/SheetRig.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

// A negative height asks for the character height instead of the cell height, the usual LOGFONT
// convention. Tests pass odd values such as -14, -20 or -37 so that a height kept by the object
// can be told from the chooser's own.
LOGFONTA Face(const char* face, LONG height)
{
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    plat::SetFaceName(lf, face);
    return lf;
}

// Builds a finished curved text that belongs to the caller. The engine is held as a plain pointer,
// so the rig has to outlive the object; the tests declare the rig first, which destroys it last.
std::unique_ptr<CBezierText> Text(CMapEngine& engine)
{
    auto t = std::make_unique<CBezierText>();
    t->m_pMapEngine = &engine;
    t->m_strText = "Nile";
    t->m_LogFont = Face("Arial", -14);
    t->m_dwFlags = GOF_COMPLETE | GOF_USER | GOF_GLOW;
    t->m_nPoints = kBezierPoints;
    return t;
}

// Brings a COLORREF, which keeps red in its low byte, into Qt's order and drops the alpha, so it
// can be compared with a masked pixel. For example kRed is 0x0000FF going in and 0xFF0000 coming
// out.
QRgb Px(COLORREF c) { return plat::ToQColor(c).rgb() & 0xFFFFFFu; }

// Answers the font chooser: a face, bold italic, both effects, a colour.
void PickFont(SheetRig& rig, LONG* openedAt)
{
    // The handler runs later, when a click opens the chooser, and writes through the pointer then.
    // The caller's variable must therefore still be alive at the click.
    rig.onFont = [openedAt](CFontDialog& d) {
        *openedAt = d.m_lf.lfHeight;
        // The height is not the user's to choose here, so the size control has to be hidden.
        EXPECT_FALSE(d.GetDlgItem(IDC_FONT_SIZE)->isVisibleTo(&d));
        d.SelectFace("Courier New");
        // Index 3 has to give bold and italic together; ExpectPicked checks both.
        d.SelectStyle(3);
        d.GetDlgItemAs<QCheckBox>(IDC_FONT_UNDERLINE)->setChecked(true);
        d.GetDlgItemAs<QCheckBox>(IDC_FONT_STRIKEOUT)->setChecked(true);
        // The chooser returns a colour along with the font, so accepting it also replaces a text
        // colour picked earlier.
        d.SelectColor(RGB(0, 128, 0));
        return IDOK;
    };
}

// The height is a separate argument because it must come from the object's former font, while the
// other values come from PickFont.
void ExpectPicked(const LOGFONTA& lf, LONG height)
{
    EXPECT_EQ(plat::FaceName(lf), "Courier New");
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_TRUE(lf.lfUnderline);
    EXPECT_TRUE(lf.lfStrikeOut);
    EXPECT_EQ(lf.lfHeight, height);
}

}  // namespace

// Presses the colour button first and the font button second, so the green from the font chooser
// must win over the red. The height must come through the chooser unchanged.
TEST(ObjectPages, CurvedTextTakesTextColourAndFontButKeepsItsHeight)
{
    SheetRig rig;
    std::unique_ptr<CBezierText> t = Text(rig.engine);
    LONG openedAt = 0;
    // ShowProperties calls this while the sheet is open, and the returned code closes it. Checks
    // in here see the page's values; checks after ShowProperties see what reached the object.
    rig.onSheet = [&](CGOProperties& sheet) {
        CPPGBezierText& page = sheet.m_BezierText;
        EXPECT_EQ(page.m_wndColor.m_crColor, 0u);
        // The swatch window has to cover exactly the placeholder control of the dialog.
        EXPECT_EQ(page.m_wndColor.geometry(), page.GetDlgItem(IDC_BEZIERTEXT_SWATCH)->geometry());
        // Opening is no change; the text is selected for typing over.
        EXPECT_FALSE(sheet.IsApplyEnabled());
        EXPECT_TRUE(Control<QPlainTextEdit>(page, IDC_BEZIERTEXT_TEXT)->textCursor().hasSelection());
        // The line break must come back as carriage return plus line feed, not as the single line
        // feed that Qt uses inside its editor.
        TypeText(page, IDC_BEZIERTEXT_TEXT, "Blue\r\nNile");
        // The answer has to be in place before the click, because the click opens the colour
        // dialog and waits for it.
        rig.ChooseColour(kRed);
        Control<QPushButton>(page, IDC_BEZIERTEXT_COLOR)->click();
        EXPECT_EQ(page.m_wndColor.m_crColor, kRed);
        PickFont(rig, &openedAt);
        Control<QPushButton>(page, IDC_BEZIERTEXT_FONT)->click();
        EXPECT_EQ(page.m_wndColor.m_crColor, RGB(0, 128, 0));
        return IDOK;
    };
    t->ShowProperties();
    // The chooser opens at a fixed height, not at the object's -14, which is why the old height
    // has to be put back afterwards.
    EXPECT_EQ(openedAt, kObjectFontDialogHeight);
    EXPECT_EQ(t->m_strText, "Blue\r\nNile");
    EXPECT_EQ(t->m_crText, RGB(0, 128, 0));
    ExpectPicked(t->m_LogFont, -14);
}

// Changes the face inside the chooser and then cancels, so a result copied back too early would
// show in the comparison. It also looks up help topics in the font chooser's table.
TEST(ObjectPages, CancellingTheFontChooserLeavesTheFontAsItWas)
{
    SheetRig rig;
    LOGFONTA font = Face("Arial", -37);
    // A field that differs from the plain font lets the comparison notice a font that was reset
    // instead of kept.
    font.lfItalic = 1;
    const LOGFONTA before = font;
    COLORREF colour = kRed;
    rig.onFont = [](CFontDialog& d) {
        d.SelectFace("Courier New");
        return IDCANCEL;
    };
    EXPECT_FALSE(ChooseObjectFont(nullptr, font, colour));
    // Comparing the bytes covers the whole structure, including fields this test never sets.
    EXPECT_EQ(std::memcmp(&font, &before, sizeof font), 0);
    EXPECT_EQ(colour, kRed);
    // An id listed in the table gives its topic, as 1088 gives 1136. An id without an entry, such
    // as 4242, gives 0.
    EXPECT_EQ(HelpTopicFor(kObjectFontHelp, 1088), 1136);
    EXPECT_EQ(HelpTopicFor(kObjectFontHelp, 1026), 12321);
    EXPECT_EQ(HelpTopicFor(kObjectFontHelp, 4242), 0);
}

// Sets different values on the start and stop sides, so that two mixed-up fields would fail. The
// growth factor is tried at and around both limits by attempting to leave the page.
TEST(ObjectPages, ArrowTakesItsEightValuesAndChecksTheGrowthFactor)
{
    SheetRig rig;
    auto arrow = std::make_unique<CBezierArrow>();
    arrow->m_pMapEngine = &rig.engine;
    rig.onSheet = [&](CGOProperties& sheet) {
        CPPGBezierArrow& page = sheet.m_BezierArrow;
        EXPECT_EQ(page.m_wndStart.m_crColor, 0xFFFFFFu);
        // With red in the low byte, 0xFFFF00 is full blue and green without red, that is cyan and
        // not yellow.
        EXPECT_EQ(page.m_wndStop.m_crColor, 0xFFFF00u);
        // The filled-in width counts as a change (as Windows reports it).
        EXPECT_TRUE(sheet.IsApplyEnabled());
        const COLORREF picks[3] = {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)};
        const int buttons[3] = {IDC_ARROW_START, IDC_ARROW_STOP, IDC_ARROW_BORDER};
        // Each pass prepares its own answer before pressing its button. Three different colours
        // show that every button reaches its own field.
        for (int i = 0; i < 3; ++i) {
            rig.ChooseColour(picks[i]);
            Control<QPushButton>(page, buttons[i])->click();
        }
        EXPECT_EQ(page.m_wndBorder.m_crColor, RGB(3, 3, 3));
        TypeText(page, IDC_ARROW_WIDTH, "4");
        Control<QCheckBox>(page, IDC_ARROW_START_TRANSPARENT)->setChecked(true);
        Control<QCheckBox>(page, IDC_ARROW_GROWS)->setChecked(true);
        // The range holds at its ends and fails just outside them.
        for (const char* bad : {"0", "101", "x"}) {
            TypeText(page, IDC_ARROW_FACTOR, bad);
            EXPECT_FALSE(sheet.SetActivePage(&sheet.m_SizeControl)) << bad;
        }
        for (const char* good : {"1", "100"}) {
            TypeText(page, IDC_ARROW_FACTOR, good);
            EXPECT_TRUE(sheet.SetActivePage(&sheet.m_SizeControl)) << good;
            // The accepted value let the sheet move on, so the arrow page must be active again
            // before the next factor is tried.
            sheet.SetActivePage(0);
        }
        // Replaces the last tried value, so the object must end with 12 and not with 100.
        TypeText(page, IDC_ARROW_FACTOR, "12");
        return IDOK;
    };
    arrow->ShowProperties();
    // Three refusals give three boxes in order: 0 and 101 break the range, while x is no integer
    // and gets the other message. The accepted factors 1, 100 and 12 must add none.
    std::vector<std::string> texts;
    for (const auto& box : rig.sink->boxes)
        texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Please enter an integer between 1 and 100.",
                                               "Please enter an integer between 1 and 100.",
                                               "Please enter an integer."}));
    EXPECT_EQ(arrow->m_crStart, RGB(1, 1, 1));
    EXPECT_EQ(arrow->m_crStop, RGB(2, 2, 2));
    EXPECT_EQ(arrow->m_crBorder, RGB(3, 3, 3));
    EXPECT_EQ(arrow->m_nBorderWidth, 4);
    EXPECT_TRUE(arrow->m_bStartTransparent);
    EXPECT_FALSE(arrow->m_bStopTransparent);
    EXPECT_TRUE(arrow->m_bGrows);
    EXPECT_EQ(arrow->m_nGrowFactor, 12);
}

// Opens the same block twice. The first run must carry a missing alignment through unchanged, and
// the second must store a chosen one.
TEST(ObjectPages, TextBlockTakesItsTenValuesAndAnAlignmentOfNone)
{
    SheetRig rig;
    auto block = std::make_unique<CTextBlock>();
    block->m_pMapEngine = &rig.engine;
    block->m_LogFont = Face("Arial", -20);
    block->m_nAlignment = -1;
    LONG openedAt = 0;
    rig.onSheet = [&](CGOProperties& sheet) {
        CPPGTextBlock& page = sheet.m_TextBlock;
        auto* align = Control<QComboBox>(page, IDC_TEXTBLOCK_ALIGNMENT);
        EXPECT_EQ(align->count(), 3);
        // An alignment of -1 is shown as no selection, which Qt also expresses as index -1.
        EXPECT_EQ(align->currentIndex(), -1);
        EXPECT_EQ(page.m_wndFill.m_crColor, 0xC0C0C0u);
        TypeText(page, IDC_TEXTBLOCK_TEXT, "Harbour");
        // Clicking inverts each box, so the result depends on how the block started.
        for (int id : {IDC_TEXTBLOCK_ANCHOR, IDC_TEXTBLOCK_BORDER, IDC_TEXTBLOCK_CENTER, IDC_TEXTBLOCK_TRANSPARENT})
            Control<QCheckBox>(page, id)->click();
        // Only the colour and font choices mark the page changed.
        EXPECT_FALSE(sheet.IsApplyEnabled());
        // The red parts 10, 20 and 30 tell fill, border and text apart if two of them were
        // swapped.
        const struct {
            int button;
            COLORREF colour;
        } picks[] = {{IDC_TEXTBLOCK_FILL_COLOR, RGB(10, 0, 0)}, {IDC_TEXTBLOCK_BORDER_COLOR, RGB(20, 0, 0)},
                     {IDC_TEXTBLOCK_TEXT_COLOR, RGB(30, 0, 0)}};
        for (const auto& p : picks) {
            rig.ChooseColour(p.colour);
            Control<QPushButton>(page, p.button)->click();
        }
        EXPECT_TRUE(sheet.IsApplyEnabled());
        EXPECT_EQ(page.m_wndText.m_crColor, RGB(30, 0, 0));
        // Accepting the font also overwrites the text colour just chosen, so RGB(30, 0, 0) gives
        // way to green.
        PickFont(rig, &openedAt);
        Control<QPushButton>(page, IDC_TEXTBLOCK_FONT)->click();
        EXPECT_EQ(page.m_wndText.m_crColor, RGB(0, 128, 0));
        return IDOK;
    };
    // The starting values must be read before ShowProperties, which writes the inverted ones into
    // the block.
    const BOOL anchor = block->m_bAnchor;
    const BOOL border = block->m_bBorder;
    block->ShowProperties();
    EXPECT_EQ(block->m_strDisplayText, "Harbour");
    EXPECT_EQ(block->m_bAnchor, !anchor);
    EXPECT_EQ(block->m_bBorder, !border);
    EXPECT_TRUE(block->m_bCenterVertically);
    EXPECT_TRUE(block->m_bTransparent);
    EXPECT_EQ(block->m_crFill, RGB(10, 0, 0));
    EXPECT_EQ(block->m_crBorder, RGB(20, 0, 0));
    EXPECT_EQ(block->m_crText, RGB(0, 128, 0));
    ExpectPicked(block->m_LogFont, -20);
    EXPECT_EQ(block->m_nAlignment, -1);

    // Replaces the first handler; otherwise the second opening would click the boxes and choose
    // the colours again.
    rig.onSheet = [](CGOProperties& sheet) {
        Control<QComboBox>(sheet.m_TextBlock, IDC_TEXTBLOCK_ALIGNMENT)->setCurrentIndex(2);
        return IDOK;
    };
    block->ShowProperties();
    EXPECT_EQ(block->m_nAlignment, 2);
}

// The first part checks which size fields are enabled, at opening and after Automatic is switched
// off and on. The second part checks what reaches the object on OK.
TEST(ObjectPages, SizeControlEnablesTheRangeOnlyForSizesItHas)
{
    SheetRig rig;
    struct Case {
        int point, min, max;
        bool pointOn, minOn, maxOn;          // at opening
        bool minAfterCycle, maxAfterCycle;  // after unchecking and rechecking Automatic
    };
    // At opening a limit of 0 still leaves its field enabled, and -1 disables it. After the cycle
    // 0 disables it too: in the first row the minimum 0 goes from on to off, while the maximum 30
    // stays on.
    const std::vector<Case> cases = {
        {12, 0, 30, true, true, true, false, true},
        {-1, -1, -1, false, false, false, false, false},
        {10, 5, 0, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CBezierText> t = Text(rig.engine);
        t->m_nPointSize = c.point;
        t->m_nMinSize = c.min;
        t->m_nMaxSize = c.max;
        // Automatic has to start checked, so that the first click below unchecks it and the second
        // checks it again.
        t->m_dwFlags |= GOF_AUTOSIZE;
        // The handler refers to the current case, so each pass installs a new one, and the part
        // after the loop installs its own before opening a sheet.
        rig.onSheet = [&](CGOProperties& sheet) {
            sheet.SetActivePage(&sheet.m_SizeControl);
            CPPGSizeControl& page = sheet.m_SizeControl;
            EXPECT_EQ(page.GetDlgItem(IDC_SIZE_POINT)->isEnabled(), c.pointOn);
            EXPECT_EQ(page.GetDlgItem(IDC_SIZE_MIN)->isEnabled(), c.minOn);
            EXPECT_EQ(page.GetDlgItem(IDC_SIZE_MAX)->isEnabled(), c.maxOn);
            auto* automatic = Control<QCheckBox>(page, IDC_SIZE_AUTOMATIC);
            EXPECT_TRUE(automatic->isChecked());
            automatic->click();
            automatic->click();
            EXPECT_EQ(page.GetDlgItem(IDC_SIZE_MIN)->isEnabled(), c.minAfterCycle);
            EXPECT_EQ(page.GetDlgItem(IDC_SIZE_MAX)->isEnabled(), c.maxAfterCycle);
            return IDCANCEL;
        };
        t->ShowProperties();
    }

    // Values, Automatic and Auto Hide reach the object after OK; a text
    // that is no integer keeps the user on the page.
    std::unique_ptr<CBezierText> t = Text(rig.engine);
    t->m_nPointSize = 12;
    t->m_nMinSize = 6;
    t->m_nMaxSize = 20;
    // Auto Hide starts on and Automatic off. One click on each must therefore swap the two flags.
    t->m_dwFlags |= GOF_AUTOHIDE;
    rig.onSheet = [&](CGOProperties& sheet) {
        sheet.SetActivePage(&sheet.m_SizeControl);
        CPPGSizeControl& page = sheet.m_SizeControl;
        EXPECT_TRUE(sheet.IsApplyEnabled());
        // Leading digits are not enough: the text as a whole has to be an integer.
        TypeText(page, IDC_SIZE_MIN, "12abc");
        EXPECT_FALSE(sheet.SetActivePage(0));
        // A valid text has to replace the refused one before OK can take the page's values.
        TypeText(page, IDC_SIZE_MIN, "8");
        TypeText(page, IDC_SIZE_POINT, "16");
        Control<QCheckBox>(page, IDC_SIZE_AUTOMATIC)->click();
        Control<QCheckBox>(page, IDC_SIZE_AUTOHIDE)->click();
        return IDOK;
    };
    t->ShowProperties();
    // Stops the test here if the count is wrong, because the next check reads the first box.
    ASSERT_EQ(rig.sink->boxes.size(), 1u);
    EXPECT_EQ(rig.sink->boxes[0].text, "Please enter an integer.");
    EXPECT_EQ(t->m_nPointSize, 16);
    EXPECT_EQ(t->m_nMinSize, 8);
    EXPECT_EQ(t->m_nMaxSize, 20);
    EXPECT_EQ(t->m_dwFlags & (GOF_AUTOSIZE | GOF_AUTOHIDE), static_cast<DWORD>(GOF_AUTOSIZE));
}

// The dialog's handler presses the font button and then the colour button, the reverse of the
// curved text test. Red from the colour dialog must therefore win over the font chooser's green.
TEST(ObjectPages, TheTextAttributesDialogRoundTripsTextFontAndColour)
{
    SheetRig rig;
    LONG openedAt = 0;
    // Both answers must be ready before BeginCreate, since the two choosers open from inside the
    // dialog it shows.
    PickFont(rig, &openedAt);
    rig.ChooseColour(kRed);
    rig.onOther = [](QDialog& d) {
        // Casting to a reference throws if some other dialog is opened, so the test cannot pass on
        // the wrong one.
        auto& dlg = dynamic_cast<CTextAttributesDlg&>(d);
        EXPECT_EQ(dlg.windowTitle(), "Text Attributes");
        EXPECT_EQ(dlg.m_LogFont.lfHeight, -14);
        EXPECT_EQ(plat::FaceName(dlg.m_LogFont), "Arial");
        dlg.GetDlgItemAs<QPlainTextEdit>(IDC_TEXTATTR_TEXT)->setPlainText("Sahara");
        dlg.GetDlgItemAs<QPushButton>(IDC_TEXTATTR_FONT)->click();
        dlg.GetDlgItemAs<QPushButton>(IDC_TEXTATTR_COLOR)->click();
        return IDOK;
    };
    // A new curved text asks the dialog and takes its answer.
    CBezierText t;
    t.m_pMapEngine = &rig.engine;
    EXPECT_TRUE(t.BeginCreate(FALSE));
    EXPECT_EQ(openedAt, kObjectFontDialogHeight);
    EXPECT_EQ(t.m_strText, "Sahara");
    EXPECT_EQ(t.m_crText, kRed);
    ExpectPicked(t.m_LogFont, -14);
    // Gives up any mouse capture left from starting the creation, so it does not carry over into
    // the next one.
    CWnd::ReleaseCapture();

    // Cancel: no curved text.
    rig.onOther = [](QDialog&) { return IDCANCEL; };
    CBezierText cancelled;
    cancelled.m_pMapEngine = &rig.engine;
    EXPECT_FALSE(cancelled.BeginCreate(FALSE));
    // F1 on the label asks for the edit's topic.
    EXPECT_EQ(HelpTopicFor(CTextAttributesDlg::kHelp, IDC_TEXTATTR_LABEL), IDC_TEXTATTR_TEXT);
    EXPECT_EQ(HelpTopicFor(CPPGTextBlock::kHelp, IDC_TEXTBLOCK_ALIGN_LABEL), IDC_TEXTBLOCK_ALIGNMENT);
}

// Checks single pixels of the frame and the interior, first with the colours a new swatch has and
// then with colours that were set.
TEST(ObjectPages, ASwatchPaintsItsColourInsideItsFrame)
{
    QWidget parent;
    parent.resize(40, 40);
    CColorWnd swatch;
    // Right and bottom are exclusive, so 4 to 22 gives 18 pixels, numbered 0 to 17 in the surface.
    ASSERT_TRUE(swatch.Create(RECT{4, 4, 22, 22}, &parent, 1080));
    EXPECT_EQ(swatch.windowTitle(), "ColorWnd");
    EXPECT_EQ(swatch.geometry(), QRect(4, 4, 18, 18));
    struct Case {
        COLORREF colour, border;
    };
    // Never given a colour: white in black.
    for (const Case& c : {Case{0xFFFFFF, 0}, Case{kRed, RGB(0, 0, 255)}}) {
        // The white case leaves the swatch untouched in order to test its defaults; the red case
        // sets both colours.
        if (c.colour != 0xFFFFFF) {
            swatch.m_crBorder = c.border;
            swatch.SetColor(c.colour);
        }
        // Painting has to be finished before the surface is read.
        swatch.UpdateWindow();
        const QImage& s = swatch.Surface();
        // The frame is one pixel wide: columns and rows 0 and 17 belong to it, and the interior
        // runs from 1 to 16.
        for (QPoint edge : {QPoint(0, 0), QPoint(17, 9), QPoint(9, 17), QPoint(17, 17)})
            EXPECT_EQ(s.pixel(edge) & 0xFFFFFFu, Px(c.border));
        for (QPoint inside : {QPoint(1, 1), QPoint(9, 9), QPoint(16, 16)})
            EXPECT_EQ(s.pixel(inside) & 0xFFFFFFu, Px(c.colour));
    }
}

// Draws each style into an image and turns its middle row into a string of marks, so that dash
// patterns can be compared as text without a list of expected patterns.
TEST(ObjectPages, TheLineStyleListShowsEveryOfferedStyleOfTheDashTable)
{
    CLineStyleCombo combo;
    combo.FillStyles();
    ASSERT_EQ(combo.count(), kOfferedLineStyles);
    EXPECT_EQ(kOfferedLineStyles, 8);
    EXPECT_EQ(combo.currentIndex(), 0);
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_EQ(combo.itemData(i).toInt(), i);

    // Each row drawn: the columns inked along the middle.
    const int width = 60;
    // Gives one character per column: # where the pixel has exactly the ink colour, a dot for
    // anything else.
    auto inked = [&](int style, UINT state, COLORREF ink) {
        QImage image(width, CLineStyleCombo::kItemHeight, QImage::Format_RGB32);
        // Magenta differs from the inks asked for, so a pixel left unpainted counts as not inked.
        image.fill(Qt::magenta);
        CDC dc(&image);
        CLineStyleCombo::DrawItem(&dc, RECT{0, 0, width, CLineStyleCombo::kItemHeight}, style, state);
        std::string row;
        for (int x = 0; x < width; ++x)
            row += (image.pixel(x, CLineStyleCombo::kItemHeight / 2) & 0xFFFFFFu) == Px(ink) ? '#' : '.';
        return row;
    };
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    const std::string solid = inked(0, 0, text);
    // From left + 2 to right - 2, the round end of the 2-pixel pen included.
    EXPECT_EQ(solid, std::string(2, '.') + std::string(width - 3, '#') + ".");
    // Style 1 is offered in the list but draws no line.
    EXPECT_EQ(inked(1, 0, text), std::string(width, '.'));
    std::set<std::string> dashes;
    for (int style = 2; style < kOfferedLineStyles; ++style) {
        const std::string row = inked(style, 0, text);
        EXPECT_NE(row.find('#'), std::string::npos) << style;
        // The search starts at column 3 to skip the left margin, and the gap must lie before
        // column 57. The right margin therefore cannot pass for a gap between dashes.
        EXPECT_NE(row.find(".", 3), std::string::npos) << style;
        EXPECT_LT(row.find(".", 3), static_cast<size_t>(width - 3)) << style;
        dashes.insert(row);
    }
    // Styles 2 to 7 are six styles, so six different rows mean that no two look alike.
    EXPECT_EQ(dashes.size(), 6u);
    // Selected rows draw highlight text on the highlight; disabled ones grey.
    EXPECT_EQ(inked(0, ODS_SELECTED, GetSysColor(COLOR_HIGHLIGHTTEXT)), solid);
    EXPECT_EQ(inked(0, ODS_DISABLED, GetSysColor(COLOR_GRAYTEXT)), solid);
    // A style that is not offered draws nothing at all.
    QImage untouched(width, 10, QImage::Format_RGB32);
    untouched.fill(Qt::magenta);
    const QImage copy = untouched.copy();
    {
        // The inner block ends the device context before the image is compared.
        CDC dc(&untouched);
        // The offered styles run from 0 to 7, so 8 is the first one outside.
        CLineStyleCombo::DrawItem(&dc, RECT{0, 0, width, 10}, 8, 0);
    }
    EXPECT_EQ(untouched, copy);
    // The comparison uses the low word: 0x10003 counts as 3 and is greater than 2, and 0x20001
    // counts as 1 and equals 1.
    EXPECT_EQ(CLineStyleCombo::CompareItems(0x10003, 2), 1);
    EXPECT_EQ(CLineStyleCombo::CompareItems(1, 0x20001), 0);
    EXPECT_EQ(CLineStyleCombo::CompareItems(0, 7), -1);
}
