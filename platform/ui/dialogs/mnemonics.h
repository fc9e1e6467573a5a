// The keyboard letters ('&' in a control's text) of a window, and the
// letters two controls shown together share.
#pragma once

#include <string>
#include <vector>

#include <QChar>
#include <QString>

class QWidget;

namespace plat {

// The letter a text's '&' marks, in upper case; a null QChar when none
// ("&&" is a plain ampersand).
QChar MnemonicOf(const QString& text);

// Each letter that two controls shown together in the window share, as
// "A: &All | &Apply". Buttons, group boxes, labels with a buddy and
// tabs count; controls hidden on purpose do not. The pages of a stack
// (property sheets, wizards) are shown one at a time, so each page is
// checked with the controls round it but not with the other pages.
std::vector<std::string> MnemonicClashes(const QWidget* window);

}  // namespace plat
