#include "platform/ui/fontsetup.h"

#include <utility>

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace plat {

FontConfigAhead::FontConfigAhead()
{
    std::promise<void> read;
    std::shared_future<void> done = read.get_future().share();
    m_thread = StartInBackground([read = std::move(read)]() mutable {
        FcInit();
        read.set_value();
    });
    if (m_thread.Started())
        m_read = std::move(done);
}

void FontConfigAhead::Wait() const
{
    if (m_read.valid())
        m_read.wait();
}

FontListAhead::FontListAhead(const FontConfigAhead& config)
    : m_thread(StartInBackground([read = config.m_read] {
          if (read.valid())
              read.wait();
          QFontDatabase::families();
      }))
{
}

}  // namespace plat
