#pragma once

namespace tarvonix {

// Puts in the translations of the system locale's language (LC_ALL, LC_MESSAGES, LANG): Russian
// under a Russian locale, English under any other, Qt's own Russian texts too when they are
// installed. Needs the application object and comes before anything is said.
void InstallTranslations();

}  // namespace tarvonix
