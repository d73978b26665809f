#pragma once
// The open-file filter is kept in the classic "text|patterns|text|patterns|"
// form; Qt's file dialog wants "text (patterns);;text (patterns)".

#include <QString>

namespace tavrin {

// "(*.zpr)|*.zpr;|(*.*)|*.*;|" -> "(*.zpr) (*.zpr);;(*.*) (*)". "*.*" means
// every file, with or without a dot, so it becomes "*". An unpaired trailing
// description is dropped.
QString QtFileFilter(const QString& classicFilter);

}  // namespace tavrin
