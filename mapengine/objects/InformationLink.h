// One information link of a graphic object: its kind, target texts, caption
// and record, and what following it does. Only what the objects need.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "mapengine/GeoRect.h"
#include "platform/base/archive.h"
#include "platform/base/wintypes.h"

class CMapEngine;

enum InformationLinkKind : int {
    LINK_NONE = 0,
    LINK_ARTICLE = 1,
    LINK_WEBPAGE = 2,
    LINK_MAP = 3,
    LINK_VIEWPORT = 4,
    LINK_MESSAGE = 5,
};

class CInformationLink : public CObject {
    DECLARE_SERIAL(CInformationLink)

public:
    CInformationLink() = default;

    void Serialize(CArchive& ar) override;

    void SetData(const std::string& text, int kind);
    void GetData(std::string& text, int* kind) const;
    const std::string& GetCaption();
    void SetCaption(const std::string& caption) { m_strCaption = caption; }
    int GetKind() const { return m_nKind; }
    intptr_t GetNumber() const { return m_nNumber; }
    const std::string& GetURL() const { return m_strURL; }
    void Follow();

    // What opens a web page; tests replace it. The default opens http,
    // https and mailto addresses on the desktop and asks before anything
    // else.
    using UrlOpener = std::function<void(const std::string& url)>;
    static UrlOpener& Opener();

    CMapEngine* m_pEngine = nullptr;
    int m_nKind = LINK_NONE;
    // A message link may carry a pointer-sized value in memory; the record
    // keeps 32 bits.
    intptr_t m_nNumber = -1;
    std::string m_strURL;
    std::string m_strProjection;
    CGeoRect m_Viewport;
    std::string m_strMapName;
    std::string m_strCaption;
};
