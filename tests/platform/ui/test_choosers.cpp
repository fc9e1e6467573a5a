// The colour, font and file choosers through the dialog runner.
#include <fstream>
#include <memory>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/ui/dialogs/colordialog.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/dialogs/fontdialog.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/messagebox.h"

namespace {

// The scoped runner stands in for the user: DoModal hands it the dialog, and the lambda's return
// value acts as the button pressed. The casts are to references, so a dialog of another type would
// throw instead of passing unnoticed.
TEST(ColorChooser, GivesTheChoiceOnlyAfterOk)
{
    {
        CColorDialog dlg(RGB(1, 2, 3));
        plat::ScopedModalRunner runner([&](QDialog& d) {
            auto& c = dynamic_cast<CColorDialog&>(d);
            EXPECT_EQ(plat::FromQColor(c.currentColor()), RGB(1, 2, 3));
            c.SetCurrentColor(RGB(200, 10, 20));
            return IDOK;
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetColor(), RGB(200, 10, 20));
    }
    CColorDialog dlg(RGB(1, 2, 3));
    plat::ScopedModalRunner runner([&](QDialog& d) {
        dynamic_cast<CColorDialog&>(d).SetCurrentColor(RGB(9, 9, 9));
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The current colour had moved to RGB(9, 9, 9) before the cancel, yet GetColor still reports
    // the colour the dialog was built with.
    EXPECT_EQ(dlg.GetColor(), RGB(1, 2, 3));
}

TEST(ColorChooser, CustomColoursStayForTheSession)
{
    {
        CColorDialog dlg;
        plat::ScopedModalRunner runner([&](QDialog&) {
            QColorDialog::setCustomColor(3, QColor(10, 20, 30));
            return IDOK;
        });
        dlg.DoModal();
    }
    // The chooser keeps its own table of custom colours, filled from Qt's global set when a dialog
    // is done. The next dialog loads Qt's set from that table, which is why the stray change below
    // is gone by the time its runner looks.
    EXPECT_EQ(CColorDialog::CustomColors()[3], RGB(10, 20, 30));
    QColorDialog::setCustomColor(3, QColor(0, 0, 0));  // a stray change outside a chooser
    CColorDialog dlg;
    plat::ScopedModalRunner runner([&](QDialog&) {
        EXPECT_EQ(QColorDialog::customColor(3), QColor(10, 20, 30));
        return IDCANCEL;
    });
    dlg.DoModal();
}

// Gives a regular Arial record. A negative lfHeight is the character height in pixels, and the
// tests read 16 pixels as 12 points: 16*72/96 = 12.
LOGFONTA ArialRecord()
{
    LOGFONTA lf;
    lf.lfHeight = -16;
    lf.lfWeight = FW_NORMAL;
    plat::SetFaceName(lf, "Arial");
    return lf;
}

TEST(FontChooser, TakesFaceStyleSizeEffectsAndColour)
{
    const LOGFONTA lf = ArialRecord();
    CFontDialog dlg(&lf, CF_SCREENFONTS | CF_EFFECTS);
    // The starting colour is set before DoModal, since the colour box is already expected to show
    // its name when the runner is called.
    dlg.m_crColor = RGB(0, 0, 128);
    plat::ScopedModalRunner runner([&](QDialog&) {
        EXPECT_EQ(dlg.GetDlgItemAs<QComboBox>(IDC_FONT_FACE)->currentText(), "Arial");
        EXPECT_EQ(dlg.GetDlgItemAs<QComboBox>(IDC_FONT_SIZE)->currentText(), "12");
        EXPECT_EQ(dlg.GetDlgItemAs<QComboBox>(IDC_FONT_COLOR)->currentText(), "Navy");
        // Styles are chosen by row: row 3 gives bold and italic together, as the checks on the
        // weight and italic fields below show.
        dlg.SelectStyle(3);
        dlg.SelectSize("18");
        dlg.SelectColor(RGB(255, 0, 0));
        dlg.GetDlgItemAs<QCheckBox>(IDC_FONT_UNDERLINE)->setChecked(true);
        return IDOK;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    LOGFONTA out;
    dlg.GetCurrentFont(&out);
    EXPECT_EQ(plat::FaceName(out), "Arial");
    EXPECT_EQ(out.lfWeight, FW_BOLD);
    EXPECT_EQ(out.lfItalic, 1);
    EXPECT_EQ(out.lfUnderline, 1);
    EXPECT_EQ(out.lfStrikeOut, 0);
    // 18 points become 18*96/72 = 24 pixels, stored as a negative height. GetSize reports the same
    // size in tenths of a point, hence 180.
    EXPECT_EQ(out.lfHeight, -24);
    EXPECT_EQ(dlg.GetSize(), 180);
    EXPECT_EQ(dlg.GetColor(), RGB(255, 0, 0));
}

// Covers both directions between a box and its open list: a choice made through the dialog moves
// the list's current row, and a new current row in the list changes the box.
TEST(FontChooser, FaceStyleAndSizeListsStandOpenUnderTheirBoxes)
{
    const LOGFONTA lf = ArialRecord();
    CFontDialog dlg(&lf, CF_SCREENFONTS | CF_EFFECTS);
    plat::ScopedModalRunner runner([&](QDialog&) -> int {
        auto* face = dlg.GetDlgItemAs<QComboBox>(IDC_FONT_FACE);
        auto* style = dlg.GetDlgItemAs<QComboBox>(IDC_FONT_STYLE);
        auto* size = dlg.GetDlgItemAs<QComboBox>(IDC_FONT_SIZE);
        auto* faces = dlg.GetDlgItemAs<QListView>(IDC_FONT_FACE_LIST);
        auto* styles = dlg.GetDlgItemAs<QListView>(IDC_FONT_STYLE_LIST);
        auto* sizes = dlg.GetDlgItemAs<QListView>(IDC_FONT_SIZE_LIST);
        for (QListView* list : {faces, styles, sizes}) {
            if (!list) {
                // The fatal ASSERT macros return without a value, which a lambda returning int
                // does not allow, so the failure is recorded and the dialog cancelled by hand.
                ADD_FAILURE() << "no open list";
                return IDCANCEL;
            }
            // Visibility is asked relative to the dialog, so the check holds even if the dialog
            // itself is not on the screen.
            EXPECT_TRUE(list->isVisibleTo(&dlg));
            // The lists reach down to the effects and the sample.
            const int gap = dlg.GetDlgItem(1072)->geometry().top() - list->geometry().bottom();
            // The gap is in pixels: a negative one would mean that the list runs into the control
            // below it, and a large one that it stops short.
            EXPECT_GE(gap, 0);
            EXPECT_LE(gap, 12);
        }
        EXPECT_EQ(styles->currentIndex().row(), 0);
        dlg.SelectStyle(2);
        EXPECT_EQ(styles->currentIndex().row(), 2);
        EXPECT_EQ(sizes->currentIndex().data().toString().toStdString(), "12");
        // A click in a list takes its item into the box.
        sizes->setCurrentIndex(sizes->model()->index(0, 0));
        EXPECT_EQ(size->currentText().toStdString(), "8");
        styles->setCurrentIndex(styles->model()->index(1, 0));
        EXPECT_EQ(style->currentIndex(), 1);
        // Typing picks the first face that starts so and keeps the text.
        const QString first = face->itemText(0);
        // Lower case is typed on purpose: the match must ignore case, while the box keeps the
        // letters as typed and does not complete them.
        face->setEditText(first.left(3).toLower());
        EXPECT_EQ(face->currentText(), first.left(3).toLower());
        EXPECT_TRUE(faces->currentIndex().data().toString().startsWith(first.left(3), Qt::CaseInsensitive));
        return IDCANCEL;
    });
    dlg.DoModal();
}

// A colour without a name of its own appears as Custom and must come back unchanged when the user
// presses OK without touching the box.
TEST(FontChooser, KeepsAColourOutsideTheSixteenAndCancelChangesNothing)
{
    const LOGFONTA lf = ArialRecord();
    {
        CFontDialog dlg(&lf, CF_EFFECTS);
        dlg.m_crColor = RGB(12, 34, 56);
        plat::ScopedModalRunner runner([&](QDialog&) {
            EXPECT_EQ(dlg.GetDlgItemAs<QComboBox>(IDC_FONT_COLOR)->currentText(), "Custom");
            return IDOK;
        });
        dlg.DoModal();
        EXPECT_EQ(dlg.GetColor(), RGB(12, 34, 56));
    }
    CFontDialog dlg(&lf, CF_EFFECTS);
    plat::ScopedModalRunner runner([&](QDialog&) {
        dlg.SelectStyle(2);
        dlg.SelectSize("30");
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    LOGFONTA out;
    dlg.GetCurrentFont(&out);
    // The runner had chosen bold and 30 points, so the original weight and height show that
    // cancelling drops pending choices.
    EXPECT_EQ(out.lfWeight, FW_NORMAL);
    EXPECT_EQ(out.lfHeight, -16);
}

TEST(FontChooser, HiddenSizeKeepsTheHeightAndBadEntriesAreRefused)
{
    // Message boxes raised during this test go into the sink, where their text and title can be
    // read afterwards.
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    LOGFONTA lf = ArialRecord();
    lf.lfHeight = -200;
    {
        CFontDialog dlg(&lf, CF_EFFECTS | CF_TTONLY | CF_FORCEFONTEXIST);
        dlg.HideSizeBox();
        plat::ScopedModalRunner runner([&](QDialog&) {
            EXPECT_TRUE(dlg.GetDlgItem(IDC_FONT_SIZE)->isHidden());
            dlg.SelectStyle(2);
            return IDOK;
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        LOGFONTA out;
        dlg.GetCurrentFont(&out);
        // With the size box hidden, the height must come straight from the record. The style is
        // still applied, so the result is bold at the old height.
        EXPECT_EQ(out.lfHeight, -200);
        EXPECT_EQ(out.lfWeight, FW_BOLD);
    }
    // Each row breaks one rule: an unknown face with a good size, a size that is not a number, and
    // a number below the allowed range. The exact message tells which check turned the entry down.
    struct Case {
        const char* face;
        const char* size;
        const char* message;
    } cases[] = {{"No Such Face Anywhere", "10", "There is no font with that name.\nChoose a font from the list of fonts."},
                 {"Arial", "big", "Size must be a number."},
                 {"Arial", "0", "Size must be between 1 and 1638 points."}};
    for (const Case& k : cases) {
        sink->Clear();
        CFontDialog dlg(&lf, CF_FORCEFONTEXIST);
        plat::ScopedModalRunner runner([&](QDialog&) {
            dlg.SelectFace(k.face);
            dlg.SelectSize(k.size);
            return IDOK;
        });
        // The runner answers OK, but a refused entry ends DoModal with IDCANCEL after exactly one
        // message.
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << k.message;
        // This has to be fatal, because the next lines index the first box.
        ASSERT_EQ(sink->boxes.size(), 1u);
        EXPECT_EQ(sink->boxes[0].text, k.message);
        EXPECT_EQ(sink->boxes[0].title, "Font");
    }
}

TEST(FileChooser, FiltersAndChosenPath)
{
    // The filter string alternates labels and patterns and ends with a double bar. Semicolons
    // become spaces, and *.* becomes *, which also matches names without a dot.
    const QStringList filters =
        CFileDialog::NameFilters("Icon Files|*.ico;*.dll;*.exe|Programs|*.exe|All Files|*.*||");
    EXPECT_EQ(filters, QStringList({"Icon Files (*.ico *.dll *.exe)", "Programs (*.exe)", "All Files (*)"}));
    EXPECT_TRUE(CFileDialog::NameFilters("").isEmpty());
    // A label that already carries its pattern in brackets is left alone, so the pattern does not
    // appear twice.
    EXPECT_EQ(CFileDialog::NameFilters("Orvan SDF File (*.sdf)|*.sdf||"), QStringList({"Orvan SDF File (*.sdf)"}));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string existing = QDir(dir.path()).filePath("map.bmp").toStdString();
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before a chooser looks for it.
    std::ofstream(existing) << "BM";
    struct Case {
        const char* chosen;
        int result;
        const char* path;  // relative to the folder
    } cases[] = {{"map.bmp", IDOK, "map.bmp"}, {"map", IDOK, "map.bmp"}, {"missing.bmp", IDCANCEL, ""}};
    // The name map gets its extension from the default *.bmp and so finds map.bmp. For missing.bmp
    // the OK is turned into IDCANCEL, since OFN_FILEMUSTEXIST asks for a file that exists.
    for (const Case& k : cases) {
        CFileDialog dlg(TRUE, "*.bmp", existing, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                        "Bitmap Files|*.bmp|All Files|*.*||");
        plat::ScopedModalRunner runner([&](QDialog& d) {
            dynamic_cast<CFileDialog&>(d).selectFile(QDir(dir.path()).filePath(k.chosen));
            return IDOK;
        });
        EXPECT_EQ(dlg.DoModal(), k.result) << k.chosen;
        if (k.result == IDOK) {
            EXPECT_EQ(dlg.GetPathName(), QDir(dir.path()).filePath(k.path).toStdString());
        }
    }
}

}  // namespace
