// Everything a drawing routine needs from the drawing layer.
#pragma once

#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/dib.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/gdiconst.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/gdi/icons.h"
#include "platform/ui/gdi/linedda.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/gdi/sysmetrics.h"
#include "platform/ui/gdi/textlayout.h"
