// StudioIcon: the studio's window icon, a small engraving painted by our own renderer.
#pragma once

#include <QIcon>

namespace studio {

QIcon StudioIcon();

}  // namespace studio
