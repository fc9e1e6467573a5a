/*
 * Runs the font chooser on a copy of the caller's font, so that the dialog's fixed opening height
 * never reaches the caller and nothing is written before OK.
 */
#include "mapui/objectsheet/ObjectFontChoice.h"

#include <QWidget>

const HelpPair kObjectFontHelp[] = {
    {1136, 1136}, {1088, 1136}, {1137, 1137}, {1089, 1137}, {1, 1},       {2, 2},
    {1026, 12321}, {1072, 1072}, {1040, 1072}, {1041, 1072}, {1139, 1139}, {1091, 1139},
    {1092, 1092}, {1073, 1092}, {1094, 1140}, {1140, 1140}, {0, 0},
};

CObjectFontDialog::CObjectFontDialog(const LOGFONTA* initial, QWidget* parent)
    : CFontDialog(initial, CF_SCREENFONTS | CF_EFFECTS | kObjectFontFlags, parent)
{
    HideSizeBox();
}

void CObjectFontDialog::BuildControls(plat::DialogTemplate& t)
{
    CFontDialog::BuildControls(t);
    // The sample frame stays, empty: the sample would show the fixed
    // opening height, not the object's.
    if (QWidget* sample = t.Item(IDC_FONT_SAMPLE))
        sample->hide();
}

BOOL ChooseObjectFont(QWidget* parent, LOGFONTA& font, COLORREF& colour)
{
    LOGFONTA opening = font;
    opening.lfHeight = kObjectFontDialogHeight;
    CObjectFontDialog dlg(&opening, parent);
    dlg.m_crColor = colour;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    // GetCurrentFont writes into the caller's record, so the old height is saved first: a font of
    // height -40 opens at -16 and is still -40 after OK.
    const LONG height = font.lfHeight;
    dlg.GetCurrentFont(&font);
    font.lfHeight = height;
    colour = dlg.GetColor();
    return TRUE;
}
