#pragma once
// Gives every My fonts page the row-click road of the My fonts and member
// lists (download, unpack, activation), with the page as the road's owner.

namespace KXMyFontsRoadLink {
// Installs the road as the pages' row-click handler.
void install();
}  // namespace KXMyFontsRoadLink
