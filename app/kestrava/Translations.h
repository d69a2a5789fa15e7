#pragma once

namespace kestrava {

// The interface is Japanese: Qt's own texts (dialog buttons, message boxes) from Qt's Japanese
// translations, and the window's own from its compiled translation. Call once, after the
// application object exists.
void InstallTranslations();

}  // namespace kestrava
