// One information link of a graphic object: an article, a web page, a map,
// a view of the map or a message number for the engine's owner, with its
// text forms, validation, record and the action of following it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mapengine/GeoRect.h"
#include "platform/base/archive.h"
#include "platform/base/wintypes.h"

class CMapView;

enum InformationLinkKind : int {
    LINK_NONE = 0,
    LINK_ARTICLE = 1,
    LINK_WEBPAGE = 2,
    LINK_MAP = 3,
    LINK_VIEWPORT = 4,
    LINK_MESSAGE = 5,
};

// One entry of the table of link kinds that the link pages list.
struct LinkKindEntry {
    char name[32];
    int32_t kind;
};

// The strip of 16 x 16 kind icons (magenta key), image kind - 1.
constexpr int kLinkKindBitmap = 131;
constexpr int kLinkKindIconSize = 16;

class CInformationLink : public CObject {
    DECLARE_SERIAL(CInformationLink)

public:
    CInformationLink() = default;

    void Serialize(CArchive& ar) override;

    // Builds the link from its data text; a viewport text that is not valid
    // leaves an empty, invalid viewport.
    void SetData(const std::string& text, int kind);
    void SetData(const char* text, int kind) { SetData(std::string(text ? text : ""), kind); }
    void GetData(std::string& text, int* kind) const;
    // Whether the link's data text is valid for its kind.
    BOOL IsValid() const;
    // Whether a data text is valid for a kind (what the link page checks).
    static BOOL IsValidData(const std::string& text, int kind);
    // The caption, first made from the kind and target when it is empty.
    const std::string& GetCaption();
    void SetCaption(const std::string& caption) { m_strCaption = caption; }
    int GetKind() const { return m_nKind; }
    intptr_t GetNumber() const { return m_nNumber; }
    const std::string& GetURL() const { return m_strURL; }
    // Follows the link with the engine member.
    void Follow();

    // The five kinds with their names, in the order the link pages show.
    static std::vector<LinkKindEntry> GetLinkKinds();
    // The kind's image in the icon strip; -1 for no kind.
    static int GetKindImageIndex(int kind);

    // What opens a web page; tests replace it. The default is OpenAddress.
    using UrlOpener = std::function<void(const std::string& url)>;
    static UrlOpener& Opener();
    // Opens the address as every link of the program does (plat::OpenLink):
    // http, https and mailto at once, anything else (local files, other
    // schemes) only after the user said Yes. No program is started by us.
    static void OpenAddress(const std::string& url);
    // Whether an address opens without asking.
    static bool IsWebAddress(const std::string& url);
    // Whether a projection string holds nothing but '+' parameters.
    static bool IsPlusParameters(const std::string& projection);

    CMapView* m_pEngine = nullptr;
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
