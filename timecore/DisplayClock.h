// The time every clock, tray, chart and the map's day and night show: the
// present, or an instant the user fixed (Specific Date). The control owns
// one; nothing that shows a time reads the system clock any other way.
#pragma once

#include "timecore/TimePoint.h"

class CDisplayClock {
public:
    // The present (UTC, and on this computer's wall clock).
    static CTimePoint Present();
    static CTimePoint PresentLocal();

    bool IsFixed() const { return m_bFixed; }
    // The fixed instant, or the present.
    CTimePoint Utc() const { return m_bFixed ? m_Fixed : Present(); }
    // What a clock shows: only a clock that follows a fixed display time
    // shows the fixed instant; the others keep showing the present.
    CTimePoint UtcFor(bool followsFixedTime) const { return followsFixedTime ? Utc() : Present(); }

    void Fix(const CTimePoint& utc)
    {
        m_Fixed = utc;
        m_bFixed = true;
    }
    void Release() { m_bFixed = false; }

    // A clock that is never fixed, for what is shown without a control.
    static const CDisplayClock& Running();

private:
    CTimePoint m_Fixed;
    bool m_bFixed = false;
};
