#include "platform/ui/fontsetup.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace plat {

FontConfigAhead::FontConfigAhead() : m_thread(StartInBackground([] { FcInit(); })) {}

void FontConfigAhead::Wait() { m_thread.Wait(); }

FontListAhead::FontListAhead() : m_thread(StartInBackground([] { QFontDatabase::families(); })) {}

}  // namespace plat
