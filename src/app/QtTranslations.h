#pragma once

class QCoreApplication;

// The window's own texts are Japanese; Qt's standard texts (the edit
// fields' Undo/Cut/Copy/Paste menu, the buttons of standard dialogs) follow
// them through Qt's Japanese catalogue qtbase_ja (Debian's
// qt6-translations-l10n). Returns false when the catalogue is not
// installed: Qt's texts then stay English and nothing else changes.
bool LoadQtTranslations(QCoreApplication& app);
