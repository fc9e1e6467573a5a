#include "platform/ui/fontsetup.h"

#include <system_error>
#include <utility>

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include "platform/base/processor.h"

namespace plat {

namespace {

template <class Fn>
std::thread StartOrNot(Fn&& fn)
{
    try {
        return std::thread(std::forward<Fn>(fn));
    } catch (const std::system_error&) {
        return std::thread();
    }
}

void Join(std::thread& t)
{
    if (t.joinable())
        t.join();
}

}  // namespace

FontConfigAhead::FontConfigAhead()
    : m_thread(StartOrNot([beside = CurrentProcessor()] {
          KeepOffProcessor(beside);
          FcInit();
      }))
{
}

FontConfigAhead::~FontConfigAhead() { Join(m_thread); }

void FontConfigAhead::Wait() { Join(m_thread); }

FontListAhead::FontListAhead()
    : m_thread(StartOrNot([beside = CurrentProcessor()] {
          KeepOffProcessor(beside);
          QFontDatabase::families();
      }))
{
}

FontListAhead::~FontListAhead() { Join(m_thread); }

}  // namespace plat
