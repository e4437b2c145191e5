#pragma once

#include <QString>

namespace yorb::core {

// The path for a new file `fileName` in `directory` that replaces nothing: the name itself when
// no file of that name is there, else the first free "base(n).ext" for n = 1, 2, 3, ... (the
// extension being the part from the last dot; a name that only starts with a dot has none).
QString uniqueFilePath(const QString& directory, const QString& fileName);

} // namespace yorb::core
