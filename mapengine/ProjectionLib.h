// One engine's link to the shared projection driver: turns the engine's
// parameter string into an argument vector and projects arrays of points.
#pragma once

#include <string>
#include <vector>

#include "mapengine/GeoRect.h"
#include "platform/base/wintypes.h"

class CProjectionLib {
public:
    // Opens the driver; the destructor closes it again.
    CProjectionLib();
    ~CProjectionLib();
    CProjectionLib(const CProjectionLib&) = delete;
    CProjectionLib& operator=(const CProjectionLib&) = delete;

    // The engine's control id: tells the driver whose projection it holds.
    void SetKey(int key) { m_nKey = key; }
    int GetKey() const { return m_nKey; }

    // Projects count (x, y) pairs from in to out; non-zero on success. A
    // string beginning with "-I " asks for the inverse. Strings come from
    // documents and links, so they may hold only '+' parameters after that
    // one leading "-I"; anything else, and strings of more than
    // kMaxParameters characters, fail.
    int Run(const char* parameters, const double* in, double* out, int count);

    // Projects the corners and edge midpoints of box. origin receives
    // (minimum x, maximum y), size (width, height) of the result. A failure
    // is shown to the user and closes this wrapper's hold on the driver.
    BOOL ProjectBox(const char* parameters, const CGeoRect* box, double* origin, double* size);

    // What keeps a typed parameter string from being a projection the
    // engine can use: a word that is not a '+' parameter (an option such
    // as "-V"), more than kMaxParameters characters, a projection the
    // library cannot set up, or, with box, a corner or edge middle of the
    // box it cannot project. Empty when there is nothing. The engines'
    // own projections are set up again at their next run.
    static std::string ProblemWith(const std::string& parameters, const CGeoRect* box);

    static constexpr int kMaxParameters = 255;

private:
    bool Tokenize(const char* parameters);

    int m_nKey = 0;
    const unsigned m_nSerial;  // this wrapper's own number
    std::vector<char*> m_Args;  // entry 0 is the program name
    char m_szCache[kMaxParameters + 1] = {};
    char m_szTokens[kMaxParameters + 1] = {};
    bool m_bCacheValid = false;  // false until a string was taken
};
