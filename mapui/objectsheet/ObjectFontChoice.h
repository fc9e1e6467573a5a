// The font choice of the curved-text and text-block pages and of the
// "Text Attributes" dialog: the font chooser without its size box, opened
// at a fixed 16 pixels on TrueType faces only. The object's size comes from
// its Size Control page, so the height of the record is kept whatever the
// user picks; face, style, effects and the text colour are taken.
//
//   if (ChooseObjectFont(this, m_LogFont, m_crText)) { swatch, SetModified(TRUE) }
#pragma once

#include "mapui/controls/ContextHelp.h"
#include "platform/base/wintypes.h"
#include "platform/ui/dialogs/fontdialog.h"

class QWidget;

constexpr DWORD CF_ENABLEHOOK = 0x00000008;
constexpr DWORD CF_ENABLETEMPLATE = 0x00000010;
// What the object pages add to the screen fonts and effects.
constexpr DWORD kObjectFontFlags = CF_TTONLY | CF_FORCEFONTEXIST | CF_EFFECTS | CF_ENABLETEMPLATE | CF_ENABLEHOOK;
// The height the chooser always opens at.
constexpr LONG kObjectFontDialogHeight = -16;

// The font chooser as the object pages show it: no size box and no sample
// text; its help requests use kObjectFontHelp.
class CObjectFontDialog : public CFontDialog {
public:
    CObjectFontDialog(const LOGFONTA* initial, QWidget* parent);

protected:
    void BuildControls(plat::DialogTemplate& t) override;
};

extern const HelpPair kObjectFontHelp[];

// TRUE after OK: colour and font taken, the font's height as it was.
// Cancel leaves both untouched.
BOOL ChooseObjectFont(QWidget* parent, LOGFONTA& font, COLORREF& colour);
