// Back/Forward history of an engine's views, kept like a web browser's.
#pragma once

#include <memory>
#include <vector>

#include <QImage>

#include "mapengine/engine/MESettingsObject.h"
#include "platform/base/archive.h"
#include "platform/base/wintypes.h"

class CMapEngine;

class CWeblikeNavigator : public CObject {
    DECLARE_SERIAL(CWeblikeNavigator)

public:
    CWeblikeNavigator() = default;

    // The record holds only the maximum.
    void Serialize(CArchive& ar) override;

    // Whether the engine's view differs from the current snapshot.
    BOOL IsChanged() const;
    // Takes a snapshot when the view changed; base is the object-layer base
    // image, of which the client-sized part is kept.
    void Push(const QImage& base, const RECT* clientRect);
    void Restore(const CMESettingsObject& snapshot);
    void Back();
    void Forward();
    BOOL CanGoBack() const { return m_nCurrent > 0 && !m_Snapshots.empty(); }
    BOOL CanGoForward() const
    {
        return !m_Snapshots.empty() && m_nCurrent < static_cast<int>(m_Snapshots.size()) - 1;
    }
    void RemoveAll();

    int GetCount() const { return static_cast<int>(m_Snapshots.size()); }
    int GetCurrentIndex() const { return m_nCurrent; }
    const CMESettingsObject* GetAt(int index) const;

    CMapEngine* m_pEngine = nullptr;
    int32_t m_nMax = 10;
    int m_nCurrent = -1;
    std::vector<std::unique_ptr<CMESettingsObject>> m_Snapshots;
};
