// Builders for the controls of the object pages and dialogs: each places
// one control by its template rectangle and id, and a button gets its
// click handler (guarded, so an error is reported, never thrown at Qt).
#pragma once

#include <functional>
#include <initializer_list>

#include "platform/base/wintypes.h"
#include "platform/ui/dialogs/dialogtemplate.h"

class CColorWnd;
class CPropertyPage;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace mapui {

QPushButton* AddButton(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy, const char* text,
                       std::function<void()> onClick);
QCheckBox* AddCheck(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy, const char* text,
                    std::function<void()> onClick = {});
// A radio button; one placed right after another joins its group.
QRadioButton* AddRadio(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy, const char* text);
QLineEdit* AddEdit(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy);
// Multi-line, with a vertical scroll bar; Enter starts a new line and Tab
// moves on, as in a dialog's multi-line edit.
QPlainTextEdit* AddTextBox(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy);
// A static text; with a buddy its mnemonic moves the focus there.
QLabel* AddLabel(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy, const char* text,
                 QWidget* buddy = nullptr, bool rightAligned = false);
// An edit with its right-aligned label on its text line, left of it: the
// label from labelX, labelWidth wide (growing leftwards when its text
// needs more).
struct LabelledEdit {
    int id, x, y;
    const char* label;
    int labelX, labelWidth;
};
void AddLabelledEdits(plat::DialogTemplate& t, std::initializer_list<LabelledEdit> edits, int cx, int cy);
// The empty static a colour swatch is later created over.
QLabel* AddPlaceholder(plat::DialogTemplate& t, int id, int x, int y, int cx, int cy);

// What a colour button of a page does: the colour chooser on the colour;
// after OK the swatch shows the choice and the page is modified.
std::function<void()> ColourButton(CPropertyPage* page, COLORREF* colour, CColorWnd* swatch);

// Focus to the edit with all its text selected and the caret in view.
void FocusWithAllSelected(QWidget* edit);

}  // namespace mapui
