// The symbol and font pickers of a site, driven through the dialog runner.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "mapengine/objects/SiteObject.h"
#include "mapui/controls/DialogCanvas.h"
#include "mapui/controls/FontCombos.h"
#include "mapui/controls/SymbolListBoxes.h"
#include "mapui/objectsheet/BitmapSymbolDialog.h"
#include "mapui/objectsheet/TrueTypeSymbolDialog.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/messagebox.h"
#include "tests/mapengine/SiteRig.h"
#include "tests/mapui/PixelProbe.h"

namespace {

// Dialogs opened during a test end up in onDialog, nested ones too, and are cancelled while it is
// unset. The hook is looked up at each call, so a test may replace it between dialogs. The order
// of the members matters: sink must exist before scopedSink is built from it.
struct PickerRig : SiteRig {
    std::shared_ptr<plat::RecordingSink> sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scopedSink{sink};
    std::function<int(QDialog&)> onDialog;
    plat::ScopedModalRunner runner{[this](QDialog& d) { return onDialog ? onDialog(d) : IDCANCEL; }};

    std::string TempPath(const std::string& name) const { return dirs.Root() + "/" + name; }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : sink->boxes)
            texts.push_back(box.text);
        return texts;
    }
};

// A 32 x 32 PNG icon of one colour.
std::string WriteIcon(const std::string& path, QRgb colour)
{
    // A failed save is only an EXPECT, because ASSERT cannot be used in a function that returns a
    // value. The path is returned so that a caller can write the file and name it in one
    // statement.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

// A 4 x 2 24-bit bitmap file of one colour.
std::string WriteBitmap(const std::string& path, uint8_t b, uint8_t g, uint8_t r)
{
    // The headers take 14 + 40 = 54 bytes. A row of 4 pixels at 3 bytes is 12 bytes, already a
    // multiple of four, so no padding is needed and the file has 78 bytes. Fields not set below
    // stay zero, which for the compression field means uncompressed.
    std::vector<uint8_t> bytes(54 + 2 * 12, 0);
    // Writes the low byte first, as the format demands, whatever the byte order of the host.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    // The pixel data starts right behind the headers. The fields that follow are the size of the
    // info header, the width, the height, one plane and 24 bits a pixel.
    put32(10, 54);
    put32(14, 40);
    put32(18, 4);
    put32(22, 2);
    bytes[26] = 1;
    bytes[28] = 24;
    // Pixels are stored as blue, green, red. With 78 bytes the last pixel starts at 75, so the
    // loop fills exactly 8 of them.
    for (size_t p = 54; p + 2 < bytes.size(); p += 3) {
        bytes[p] = b;
        bytes[p + 1] = g;
        bytes[p + 2] = r;
    }
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the channels are moved
// one by one instead of copying the value.
QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Takes a point in the widget's own coordinates. sendEvent delivers at once, so the effect of the
// click can be checked on the next line. The release names no button as still held, since the left
// one has just gone up.
void PressAt(QWidget* widget, POINT pt)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pt.x, pt.y), widget->mapToGlobal(QPointF(pt.x, pt.y)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pt.x, pt.y), widget->mapToGlobal(QPointF(pt.x, pt.y)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void TypeSize(CTrueTypeSymbolDialog& d, const QString& text)
{
    // Setting the text from code does not make the line edit emit textEdited, which Qt keeps for
    // changes by the user, so the signal is emitted by hand.
    d.SizeCombo()->setEditText(text);
    emit d.SizeCombo()->lineEdit()->textEdited(text);
}

}  // namespace

TEST(FontSizeCombo, ReadsAndWritesSizesInTwips)
{
    // A point is 20 twips, so 10.5 becomes 210. Blank text gives -1, text that is not a number -2,
    // and a negative number is raised to 0. Blanks and tabs around a number are ignored, but
    // letters after it are not.
    const struct {
        const char* text;
        int twips;
    } reads[] = {{"", -1},   {" \t", -1},   {"12", 240}, {" 10.5\t", 210}, {"abc", -2},
                 {"12abc", -2}, {"-3", 0},   {"+9", 180},  {"1.2.3", -2},   {".", -2}};
    for (const auto& c : reads)
        EXPECT_EQ(CFontSizeCombo::ParseSize(c.text), c.twips) << c.text;
    // Sizes are shown to the nearest half point, with the midpoint going up: 205 twips are 10.25
    // points and read 10.5, while 204 are 10.2 and read 10. The -1 for no size gives empty text
    // back.
    const struct {
        int twips;
        const char* text;
    } writes[] = {{-1, ""}, {240, "12"}, {210, "10.5"}, {205, "10.5"}, {204, "10"}, {0, "0"}};
    for (const auto& c : writes)
        EXPECT_EQ(CFontSizeCombo::FormatSize(c.twips), c.text) << c.twips;
}

TEST(FontSizeCombo, ShowsAScalableFaceInStandardSizesAndKeepsTypedOnes)
{
    CFontSizeCombo combo;
    combo.FillSizes("Arial");
    ASSERT_EQ(combo.count(), 16);
    EXPECT_EQ(combo.itemText(0), "8");
    EXPECT_EQ(combo.itemText(15), "72");
    combo.SetSize(280);
    EXPECT_EQ(combo.currentText(), "14");
    // 10.5 points is not in the list, so no row is selected, yet the text stays in the edit field
    // and GetSize still reads 210 from the combo.
    combo.SetSize(210);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.currentText(), "10.5");
    EXPECT_EQ(combo.GetSize(), 210);
    EXPECT_EQ(combo.RememberedSize(), 210);
}

TEST(FontNameCombo, FiltersFacesAndNamesTheScriptOfATwiceListedFace)
{
    const std::vector<FontEntry> entries = {
        {"Tahoma", "Western", 0, 2, FONT_TYPE_TRUETYPE},  {"Tahoma", "Greek", 161, 2, FONT_TYPE_TRUETYPE},
        {"Wingdings", "Symbol", 2, 2, FONT_TYPE_TRUETYPE}, {"Fixedsys", "Western", 0, 1, FONT_TYPE_OTHER},
        {"Chicago", "Mac", 77, 2, FONT_TYPE_TRUETYPE},      {"@Gothic", "Western", 0, 2, FONT_TYPE_TRUETYPE},
        {"Printer", "Western", 0, 2, FONT_TYPE_DEVICE}};
    CFontNameCombo combo;
    // Even with both filters off, the Mac entry and the face starting with @ are left out. Tahoma
    // comes twice and so carries its script in brackets; faces listed once keep the bare name.
    combo.m_bSymbolOnly = FALSE;
    combo.m_bTrueTypeOnly = FALSE;
    combo.FillEntries(entries);
    QStringList shown;
    for (int i = 0; i < combo.count(); ++i)
        shown << combo.itemText(i);
    EXPECT_EQ(shown, QStringList({"Fixedsys", "Printer", "Tahoma (Greek)", "Tahoma (Western)", "Wingdings"}));
    // The row leads back to the entry it was made from, although the list is sorted differently
    // from the input. This is how the character set of a chosen script is recovered.
    const FontEntry* greek = combo.Entry(combo.findText("Tahoma (Greek)"));
    ASSERT_NE(greek, nullptr);
    EXPECT_EQ(greek->charSet, 161);

    combo.m_bTrueTypeOnly = TRUE;
    combo.FillEntries(entries);
    EXPECT_EQ(combo.findText("Fixedsys"), -1);
    combo.m_bSymbolOnly = TRUE;
    // The text typed before the refill is only the beginning of a name, and the refill selects the
    // face it matches.
    combo.setEditText("Wing");
    combo.FillEntries(entries);
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), "Wingdings");
    EXPECT_EQ(combo.currentIndex(), 0);
}

TEST(FontNameCombo, KeepsTabEnterAndEscape)
{
    CFontSizeCombo combo;
    combo.FillSizes("Arial");
    // The keys go to a CFontSizeCombo, and true from sendEvent means that its event handling
    // reported the key as dealt with.
    for (int key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        EXPECT_TRUE(QApplication::sendEvent(&combo, &press)) << key;
    }
}

TEST(TrueTypeSymbolDialog, GridCornersChooseSpaceAndCharacter255)
{
    PickerRig rig;
    CTrueTypeSymbolDialog dlg;
    int topLeft = 0, bottomRight = 0;
    rig.onDialog = [&](QDialog&) {
        // The grid rectangle is read inside the callback, when the dialog has been laid out. At 32
        // columns, a width above 64 gives cells of at least two pixels, so points just inside the
        // corners fall into the corner cells.
        const RECT g = dlg.m_rcGrid;
        EXPECT_GT(g.right - g.left, 64);
        PressAt(dlg.Canvas(), POINT{g.left + 1, g.top + 1});
        topLeft = dlg.m_chCharacter;
        PressAt(dlg.Canvas(), POINT{g.right - 2, g.bottom - 2});
        bottomRight = dlg.m_chCharacter;
        return IDOK;
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(topLeft, 32);
    // The grid starts at character 32 and has 7 rows of 32, so its last cell is 32 + 7 * 32 - 1 =
    // 255.
    EXPECT_EQ(bottomRight, 255);
    EXPECT_EQ(dlg.m_chCharacter, 255);
}

TEST(TrueTypeSymbolDialog, PreviewThirdsMakeTheSizeSmallerOrLarger)
{
    PickerRig rig;
    CTrueTypeSymbolDialog dlg;
    std::vector<int> sizes;
    rig.onDialog = [&](QDialog&) {
        const RECT p = dlg.m_rcPreview;
        const int mid = (p.top + p.bottom) / 2;
        PressAt(dlg.Canvas(), POINT{p.left + 2, mid});
        sizes.push_back(dlg.m_nPointSize);
        EXPECT_EQ(dlg.SizeCombo()->currentText(), "9");
        // The size is set back to 12 so that the next press starts from a known value: the right
        // third makes it 15, and the middle third then leaves it at 15.
        dlg.m_nPointSize = 12;
        PressAt(dlg.Canvas(), POINT{p.right - 2, mid});
        sizes.push_back(dlg.m_nPointSize);
        PressAt(dlg.Canvas(), POINT{(p.left + p.right) / 2, mid});
        sizes.push_back(dlg.m_nPointSize);
        return IDOK;
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(sizes, (std::vector<int>{9, 15, 15}));
}

TEST(TrueTypeSymbolDialog, ATypedSizeThatIsNoneKeepsTheLastValidSize)
{
    PickerRig rig;
    CTrueTypeSymbolDialog dlg;
    dlg.m_nPointSize = 14;
    rig.onDialog = [&](QDialog&) {
        TypeSize(dlg, "18");
        EXPECT_EQ(dlg.m_nPointSize, 18);
        // Empty text, letters, a size too small and one too large are each ignored while typing,
        // without a message, and 18 stays in force.
        for (const char* bad : {"", "abc", "0.5", "99999"}) {
            TypeSize(dlg, bad);
            EXPECT_EQ(dlg.m_nPointSize, 18) << bad;
        }
        TypeSize(dlg, "abc");
        // Opening the list is the point where bad text is reported. The combo then goes back to
        // 14, the size the dialog was opened with, while m_nPointSize keeps the 18 typed later.
        dlg.OnSizeDropDown();
        EXPECT_EQ(dlg.SizeCombo()->currentText(), "14");
        return IDOK;
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nPointSize, 18);
    EXPECT_EQ(rig.Texts(), std::vector<std::string>{"Invalid number"});
}

TEST(TrueTypeSymbolDialog, TooSmallSizeIsRefusedWhenTheListOpens)
{
    PickerRig rig;
    CTrueTypeSymbolDialog dlg;
    rig.onDialog = [&](QDialog&) {
        TypeSize(dlg, "0.5");
        // 0.5 is a number, unlike "abc", so it is refused with a different message. The combo is
        // then left at 240 twips, which are 12 points.
        dlg.OnSizeDropDown();
        EXPECT_EQ(dlg.SizeCombo()->GetSize(), 240);
        return IDCANCEL;
    };
    dlg.DoModal();
    EXPECT_EQ(rig.Texts(), std::vector<std::string>{"Invalid font size"});
}

TEST(TrueTypeSymbolDialog, ThePickedGlyphIsWhatTheSiteDraws)
{
    PickerRig rig;
    CTrueTypeSymbolDialog dlg;
    dlg.m_crFill = RGB(0, 200, 0);
    dlg.m_bBorder = FALSE;
    rig.onDialog = [&](QDialog&) {
        const RECT g = dlg.m_rcGrid;
        // 'M' = 77: row 1, column 13.
        const int cw = (g.right - g.left) / 32, ch = (g.bottom - g.top) / 7;
        PressAt(dlg.Canvas(), POINT{g.left + 13 * cw + cw / 2, g.top + ch + ch / 2});
        // The click alone need not have repainted the canvas, so it is painted here before its
        // pixels are read.
        dlg.Canvas()->InvalidateRect(nullptr);
        dlg.Canvas()->UpdateWindow();
        const RECT p = dlg.m_rcPreview;
        EXPECT_TRUE(RectHolds(dlg.Canvas()->Surface(), p, Rgb(dlg.m_crFill)));
        return IDOK;
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(dlg.m_chCharacter, 'M');
    // The dialog's results are copied over by hand, without the sheet. An outline width of 0
    // stands for the border that was switched off in the dialog.
    CSiteObject site;
    site.m_nSymbolKind = SITE_SYMBOL_GLYPH;
    site.m_chGlyph = static_cast<char>(dlg.m_chCharacter);
    site.m_GlyphFont = dlg.m_Font;
    site.m_crGlyphFill = dlg.m_crFill;
    site.m_nGlyphOutlineWidth = 0;
    site.m_nPointSize = dlg.m_nPointSize;
    site.m_ptAnchor = POINT{100, 90};
    site.DrawSymbol(&rig.dc, nullptr);
    EXPECT_TRUE(RectHolds(rig.surface, site.m_rcSymbol, Rgb(dlg.m_crFill)));
}

TEST(BitmapSymbolDialog, PicksAStripCellThatTheSiteDraws)
{
    PickerRig rig;
    CBitmapSymbolDialog dlg;
    // The dialog opens on the icon type, so the strip list starts disabled and the click on the
    // internal type has a visible effect to check.
    dlg.m_nTypeRadio = 2;
    dlg.m_nStripCell = 3;
    rig.onDialog = [&](QDialog&) {
        EXPECT_EQ(dlg.StripList()->count(), 23);
        EXPECT_FALSE(dlg.StripList()->isEnabled());
        dlg.GetDlgItemAs<QRadioButton>(IDC_BITMAP_TYPE_INTERNAL)->click();
        EXPECT_TRUE(dlg.StripList()->isEnabled());
        EXPECT_FALSE(dlg.IconList()->isEnabled());
        dlg.StripList()->setCurrentRow(14);
        return IDOK;
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nTypeRadio, 0);
    EXPECT_EQ(dlg.m_nStripCell, 14);
    // The centre of cell 14 of the strip, drawn by the site at its anchor.
    const QImage& strip = *rig.engine.m_SymbolStrip.Image();
    // Cell 14 starts at x = 14 * 11 = 154, and adding 5 reaches its middle column. The site
    // centres the cell on its anchor, so this same pixel is expected at (50, 50).
    const QRgb expected = strip.pixel(14 * 11 + 5, 5) & 0xFFFFFFu;
    ASSERT_NE(expected, 0xFF00FFu);
    CSiteObject site;
    // The strip belongs to the engine, so this site needs the pointer.
    site.m_pMapEngine = &rig.engine;
    site.m_nSymbolKind = SITE_SYMBOL_PICTURE;
    site.m_nPictureKind = dlg.m_nTypeRadio;
    site.m_nPictureCell = dlg.m_nStripCell;
    site.m_ptAnchor = POINT{50, 50};
    site.DrawSymbol(&rig.dc, nullptr);
    EXPECT_EQ(rig.Px(50, 50), expected);
}

// The file names a document gives are shown as they are, even when they
// read as markup: a tag naming a picture must not make the label load it
// (a pipe named there blocked the program for ever). A label that loaded
// the 32-pixel picture would stand as tall as it.
TEST(BitmapSymbolDialog, FileNamesThatLookLikeMarkupAreShownAsTheyAre)
{
    PickerRig rig;
    const std::string picture = WriteIcon(rig.TempPath("tall.png"), qRgb(0, 0, 200));
    const std::string markup = "<img src=\"" + picture + "\" width=\"32\" height=\"320\">";
    CBitmapSymbolDialog dlg;
    dlg.m_strIconFile = markup;
    dlg.m_strBitmapFile = markup;
    rig.onDialog = [&](QDialog&) {
        for (const int id : {IDC_ICON_FILE_NAME, IDC_BITMAP_FILE_NAME}) {
            auto* label = dlg.GetDlgItemAs<QLabel>(id);
            EXPECT_EQ(label->text().toStdString(), markup) << id;
            // The tag asks for a height of 320, so a label that obeyed it would go far beyond 100,
            // while a line of plain text stays well below.
            EXPECT_LT(label->sizeHint().height(), 100) << id;
        }
        return IDCANCEL;
    };
    dlg.DoModal();
}

TEST(BitmapSymbolDialog, PicksAnIconThatTheSiteDraws)
{
    PickerRig rig;
    const std::string icon = WriteIcon(rig.TempPath("red.png"), qRgb(200, 0, 0));
    CBitmapSymbolDialog dlg;
    dlg.m_nTypeRadio = 0;
    // The file dialog opened by OnBrowseIcon comes through this same callback, nested in the outer
    // call, and is answered first. When OnBrowseIcon returns, the icon list is already filled.
    rig.onDialog = [&](QDialog& d) {
        if (auto* files = dynamic_cast<CFileDialog*>(&d)) {
            files->selectFile(QString::fromStdString(icon));
            return IDOK;
        }
        dlg.GetDlgItemAs<QRadioButton>(IDC_BITMAP_TYPE_ICON)->click();
        dlg.GetDlgItemAs<QRadioButton>(IDC_ICON_LARGE)->click();
        dlg.OnBrowseIcon();
        // The PNG yields a single icon, and it is selected without a click, so OK stores index 0.
        EXPECT_EQ(dlg.IconList()->count(), 1);
        EXPECT_EQ(dlg.IconList()->currentRow(), 0);
        dlg.PreviewArea()->InvalidateRect(nullptr);
        dlg.PreviewArea()->UpdateWindow();
        EXPECT_TRUE(RectHolds(dlg.PreviewArea()->Surface(), dlg.PreviewRect(), qRgb(200, 0, 0)));
        return IDOK;
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nTypeRadio, 2);
    EXPECT_EQ(dlg.m_strIconFile, icon);
    EXPECT_EQ(dlg.m_nIconIndex, 0);
    EXPECT_EQ(dlg.m_nSizeRadio, 1);
    CSiteObject site;
    site.m_nSymbolKind = SITE_SYMBOL_PICTURE;
    site.m_nPictureKind = dlg.m_nTypeRadio;
    site.m_strIconFile = dlg.m_strIconFile;
    site.m_nIconIndex = dlg.m_nIconIndex;
    // The dialog stores a radio index, where 0 is the small size and 1 the large one, but the site
    // wants a flag, so the value has to be converted.
    site.m_bSmallIcon = dlg.m_nSizeRadio == 0;
    site.m_ptAnchor = POINT{100, 100};
    site.DrawSymbol(&rig.dc, nullptr);
    EXPECT_EQ(rig.Px(100, 100), 0xC80000u);
    EXPECT_TRUE(rig.sink->boxes.empty());
}

TEST(BitmapSymbolDialog, OpensQuietlyWithoutAnIconFileAndSaysSoForAMissingOne)
{
    PickerRig rig;
    {
        CBitmapSymbolDialog dlg;
        rig.onDialog = [&](QDialog&) { return IDOK; };
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(rig.sink->boxes.empty());
        // No icon to choose: the index says none, which the site draws as no icon.
        EXPECT_EQ(dlg.m_nIconIndex, -1);
    }
    CBitmapSymbolDialog dlg;
    dlg.m_strIconFile = rig.TempPath("gone.ico");
    // The handler only cancels: the message about the missing file comes from opening the dialog.
    // The first dialog left the sink empty, so exactly one box is expected.
    rig.onDialog = [&](QDialog&) { return IDCANCEL; };
    dlg.DoModal();
    EXPECT_EQ(rig.Texts(), std::vector<std::string>{kIconFileMissingText});
}

TEST(BitmapSymbolDialog, SurvivesABitmapFileThatCannotBeOpened)
{
    PickerRig rig;
    // The arguments are in the order blue, green, red, so this file is pure blue, matching the
    // 0x0000FF looked for in the preview.
    const std::string good = WriteBitmap(rig.TempPath("blue.bmp"), 255, 0, 0);
    CBitmapSymbolDialog dlg;
    dlg.m_nTypeRadio = 1;
    dlg.m_strBitmapFile = rig.TempPath("gone.bmp");
    rig.onDialog = [&](QDialog&) {
        // A missing bitmap file named before opening is passed over without a message; only an
        // explicit OpenBitmapFile reports it.
        EXPECT_TRUE(rig.sink->boxes.empty());
        EXPECT_EQ(dlg.Image(), nullptr);
        dlg.OpenBitmapFile(good);
        EXPECT_NE(dlg.Image(), nullptr);
        // One path does not exist and the other is a directory. Both must drop the image loaded
        // before and raise one message, and the sink is cleared each time so that the count
        // belongs to that path alone.
        for (const std::string& bad : {rig.TempPath("gone.bmp"), rig.dirs.Root()}) {
            rig.sink->Clear();
            dlg.OpenBitmapFile(bad);
            EXPECT_EQ(dlg.Image(), nullptr) << bad;
            EXPECT_EQ(rig.sink->boxes.size(), 1u) << bad;
        }
        // Opening the good file again shows that a failed attempt does not stop a later one from
        // loading and being drawn.
        dlg.OpenBitmapFile(good);
        dlg.PreviewArea()->InvalidateRect(nullptr);
        dlg.PreviewArea()->UpdateWindow();
        const RECT rc = dlg.PreviewRect();
        EXPECT_EQ(dlg.PreviewArea()->Surface().pixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2) & 0xFFFFFFu,
                  0x0000FFu);
        return IDOK;
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nTypeRadio, 1);
}
