// Sorted combo boxes and list boxes: an entry goes in before the first one
// that sorts after it, in the order of every sorted list of the program
// (Cp1252CompareNoCase), so equal texts keep the order they came in.
#pragma once

#include <string>

#include <QVariant>

class QComboBox;
class QListWidget;

namespace plat {

// Give the row the entry took.
int InsertSorted(QComboBox* combo, const std::string& textUtf8, const QVariant& data = {});
int InsertSorted(QListWidget* list, const std::string& textUtf8, const QVariant& data = {});

}  // namespace plat
