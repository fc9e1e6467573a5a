/*
 * Runs Qt's colour chooser through plat::RunModal and carries colours between COLORREF and Qt. The
 * custom colours go into Qt's own slots when the dialog starts and come back only on OK, as does
 * the chosen colour. Cancelling thus leaves both m_crResult and the session's colours alone.
 */
#include "platform/ui/dialogs/colordialog.h"

#include <algorithm>

#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/gdi/convert.h"

// The flags argument is accepted but ignored.
CColorDialog::CColorDialog(COLORREF initial, DWORD, QWidget* parent) : QColorDialog(parent), m_crResult(initial)
{
    setOption(QColorDialog::DontUseNativeDialog);
    setWindowTitle(QStringLiteral("Color"));
    setCurrentColor(plat::ToQColor(initial));
}

std::array<COLORREF, 16>& CColorDialog::CustomColors()
{
    static std::array<COLORREF, 16> colors = [] {
        std::array<COLORREF, 16> all{};
        all.fill(RGB(255, 255, 255));
        return all;
    }();
    return colors;
}

void CColorDialog::SetCurrentColor(COLORREF color) { setCurrentColor(plat::ToQColor(color)); }

int CColorDialog::DoModal()
{
    // The smaller of the two sizes bounds both loops, so neither runs past the array or Qt's
    // slots.
    const int count = std::min<int>(QColorDialog::customCount(), 16);
    plat::ModalHooks hooks;
    hooks.init = [count] {
        for (int i = 0; i < count; ++i)
            QColorDialog::setCustomColor(i, plat::ToQColor(CustomColors()[static_cast<size_t>(i)]));
    };
    hooks.ok = [this, count] {
        m_crResult = plat::FromQColor(currentColor());
        for (int i = 0; i < count; ++i)
            CustomColors()[static_cast<size_t>(i)] = plat::FromQColor(QColorDialog::customColor(i));
        return true;
    };
    return plat::RunModal(*this, hooks);
}
