#include "mapengine/ProjectionLib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "mapengine/MapMessages.h"
#include "mapengine/projection/ProjDriver.h"
#include "platform/base/cnum.h"

namespace {

char g_szProgramName[] = "ProjectionLib";
// The key of the wrapper that checks typed strings: no engine has it, so
// an engine's next run sets its own projection up again.
constexpr int kCheckKey = -2;

// The driver holds one projection. Two wrappers may share a key (both maps
// of the program make their engine with id 5000), so besides the key the
// driver's set-up is marked with the number of the wrapper that made it
// (0: none), and any other wrapper sets its own up again.
unsigned g_nLastSerial = 0;
unsigned g_nSetUpBy = 0;

// A parameter string past the engine's leading "-I" and the spaces after
// it: what the projection is, whichever way it runs.
const char* WithoutInverse(const char* parameters)
{
    const char* p = parameters;
    while (*p == ' ')
        ++p;
    if (p[0] != '-' || p[1] != 'I' || (p[2] != ' ' && p[2] != '\0'))
        return parameters;
    p += 2;
    while (*p == ' ')
        ++p;
    return p;
}

}  // namespace

CProjectionLib::CProjectionLib() : m_nSerial(++g_nLastSerial) { ProjDriverOpen(); }

CProjectionLib::~CProjectionLib() { ProjDriverClose(); }

bool CProjectionLib::Tokenize(const char* parameters)
{
    std::strcpy(m_szCache, parameters);
    std::strcpy(m_szTokens, parameters);
    m_Args.clear();
    m_Args.push_back(g_szProgramName);
    char* p = m_szTokens;
    while (*p == ' ')
        ++p;
    while (*p) {
        if (m_Args.size() == m_Args.capacity())
            m_Args.reserve(m_Args.capacity() + 5);
        m_Args.push_back(p);
        while (*p && *p != ' ')
            ++p;
        if (*p)
            *p++ = '\0';
        while (*p == ' ')
            ++p;
    }
    // Outside strings select no driver option: only '+' parameters, after
    // the engine's own leading "-I".
    for (size_t i = 1; i < m_Args.size(); ++i) {
        if (m_Args[i][0] == '+')
            continue;
        if (i == 1 && std::strcmp(m_Args[i], "-I") == 0)
            continue;
        return false;
    }
    return true;
}

int CProjectionLib::Run(const char* parameters, const double* in, double* out, int count)
{
    if (!parameters || std::strlen(parameters) > static_cast<size_t>(kMaxParameters)) {
        m_bCacheValid = false;
        return 0;
    }
    BOOL reinit = FALSE;
    if (!m_bCacheValid || std::strcmp(parameters, m_szCache) != 0) {
        // The same projection the other way round is the one set up already.
        const bool sameProjection =
            m_bCacheValid && std::strcmp(WithoutInverse(parameters), WithoutInverse(m_szCache)) == 0;
        m_bCacheValid = false;
        try {
            if (!Tokenize(parameters))
                return 0;
        } catch (const std::bad_alloc&) {
            return 0;
        }
        m_bCacheValid = true;
        reinit = sameProjection ? FALSE : TRUE;
    }
    if (g_nSetUpBy != m_nSerial)
        reinit = TRUE;
    if (!reinit) {
        const bool inverse = m_Args.size() > 1 && std::strcmp(m_Args[1], "-I") == 0;
        const int turned = ProjDriverSetDirection(inverse, m_nKey);
        if (turned > 0)
            return 0;
        reinit = turned < 0 ? TRUE : FALSE;
    }
    m_Args[0] = g_szProgramName;
    const bool ok = ProjDriverRun(static_cast<int>(m_Args.size()), m_Args.data(), in, out, count, reinit,
                                  m_nKey) == 0;
    g_nSetUpBy = ok ? m_nSerial : 0;
    return ok ? 1 : 0;
}

BOOL CProjectionLib::ProjectBox(const char* parameters, const CGeoRect* box, double* origin,
                                double* size)
{
    if (!box || !origin || !size)
        return FALSE;
    const double mx = (box->x1 + box->x2) / 2.0;
    const double my = (box->y1 + box->y2) / 2.0;
    const double in[16] = {box->x1, box->y1, box->x2, box->y1, box->x2, box->y2, box->x1, box->y2,
                           mx,      box->y1, box->x2, my,      mx,      box->y2, box->x1, my};
    double out[16];
    // A corner the projection cannot take (a pole in Mercator) would give
    // an infinite size, so it fails the box as well.
    bool ok = Run(parameters, in, out, 8) != 0;
    for (int i = 0; ok && i < 16; ++i)
        ok = std::isfinite(out[i]);
    if (!ok) {
        mapmsg::Show("A projection error has occurred.", mapmsg::kPlain);
        ProjDriverClose();
        return FALSE;
    }
    double minX = out[0], maxX = out[0], minY = out[1], maxY = out[1];
    for (int i = 1; i < 8; ++i) {
        minX = std::min(minX, out[2 * i]);
        maxX = std::max(maxX, out[2 * i]);
        minY = std::min(minY, out[2 * i + 1]);
        maxY = std::max(maxY, out[2 * i + 1]);
    }
    origin[0] = minX;
    origin[1] = maxY;
    size[0] = maxX - minX;
    size[1] = maxY - minY;
    return TRUE;
}

std::string CProjectionLib::ProblemWith(const std::string& parameters, const CGeoRect* box)
{
    if (parameters.size() > static_cast<size_t>(kMaxParameters))
        return plat::FormatC("The projection string is longer than %d characters.", kMaxParameters);
    for (size_t i = 0; i < parameters.size();) {
        while (i < parameters.size() && parameters[i] == ' ')
            ++i;
        const size_t end = std::min(parameters.find(' ', i), parameters.size());
        if (end > i && parameters[i] != '+')
            return "The projection string can hold only \"+\" parameters: \"" + parameters.substr(i, end - i) +
                   "\" is not one.";
        i = end;
    }
    CProjectionLib check;
    check.SetKey(kCheckKey);
    double in[16] = {0, 0};
    int count = 1;
    if (box) {
        const double mx = (box->x1 + box->x2) / 2.0, my = (box->y1 + box->y2) / 2.0;
        const double points[16] = {box->x1, box->y1, box->x2, box->y1, box->x2, box->y2, box->x1, box->y2,
                                   mx,      box->y1, box->x2, my,      mx,      box->y2, box->x1, my};
        std::copy(points, points + 16, in);
        count = 8;
    }
    double out[16];
    if (!check.Run(parameters.c_str(), in, out, count))
        return "The projection cannot be set up.\n" + ProjDriverLastError();
    for (int i = 0; box && i < 2 * count; ++i)
        if (!std::isfinite(out[i]))
            return "The projection cannot show the whole of the coordinate limits.";
    return std::string();
}
