// The two font combos of the TrueType symbol picker: the installed faces,
// each with its font-type glyph, and the point sizes of a face, which also
// reads a typed size.
//
//   auto* names = t.Add(1047, 27, 7, 150, 140, new CFontNameCombo);
//   names->m_bSymbolOnly = FALSE;
//   names->FillFonts(DEFAULT_CHARSET);          // item data: the FontEntry*
//   auto* sizes = t.Add(1048, 204, 7, 30, 140, new CFontSizeCombo);
//   sizes->FillSizes("Arial");                  // 8 ... 72 for a scalable face
//   int twips = sizes->GetSize();               // -1 empty, -2 not a number
//
// Both swallow Tab, Enter and Escape, and open their list on Up or Down.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>

#include "platform/base/wintypes.h"

constexpr BYTE DEFAULT_CHARSET_VALUE = 1;
constexpr BYTE SYMBOL_CHARSET_VALUE = 2;
constexpr BYTE MAC_CHARSET_VALUE = 77;

constexpr DWORD FONT_TYPE_TRUETYPE = 0x300;
constexpr DWORD FONT_TYPE_DEVICE = 0x500;
constexpr DWORD FONT_TYPE_OTHER = 0x100;

struct FontEntry {
    std::string face;
    std::string script;
    BYTE charSet = 0;
    BYTE pitchAndFamily = 0;
    DWORD type = FONT_TYPE_OTHER;
};

class CFontNameCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CFontNameCombo(QWidget* parent = nullptr);
    ~CFontNameCombo() override;

    // Lists the installed faces of the character set (DEFAULT_CHARSET: all)
    // that the two filters let through, keeping the typed text's face
    // selected when it is still there.
    void FillFonts(BYTE charSet);
    // Lists the entries as FillFonts would after enumerating them.
    void FillEntries(const std::vector<FontEntry>& entries);
    // The entry of a row, nullptr for none.
    const FontEntry* Entry(int row) const;
    // Whether the filters let the entry in.
    bool Accepts(const FontEntry& entry) const;

    // The faces the system has, one entry per face.
    static std::vector<FontEntry> InstalledFaces();

    BOOL m_bTrueTypeOnly = TRUE;
    BOOL m_bSymbolOnly = TRUE;

private:
    std::vector<std::unique_ptr<FontEntry>> m_entries;
};

class CFontSizeCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CFontSizeCombo(QWidget* parent = nullptr);

    // The sizes of the face: the standard sizes for a scalable face, else
    // the sizes it comes in, in rising order.
    void FillSizes(const std::string& face);
    // The chosen or typed size in twips: -1 for an empty text, -2 for one
    // that is not a number, 0 for a negative one.
    int GetSize() const;
    // Shows the size (selects its row, or types it) and remembers it.
    void SetSize(int twips);
    int RememberedSize() const { return m_nTwips; }
    // "" for a negative size, else whole or half points ("10", "10.5").
    static std::string FormatSize(int twips);
    // The size of a text as GetSize reads it.
    static int ParseSize(const std::string& text);

    // Runs before the list opens (the list's drop-down notice).
    std::function<void()> m_onDropDown;

    void showPopup() override;

private:
    void InsertSize(int twips);

    int m_nPixelsPerInchY = 96;
    int m_nTwips = 0;
};
