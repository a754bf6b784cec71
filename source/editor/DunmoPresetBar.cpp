/*
 * A bar of six buttons that drives the processor's preset session through a copy of the preset
 * library: stepping through the list, a search browser in a call-out box, a menu of save, rename,
 * delete, import, export and Init, and the A/B sides. Each successful load or save records the
 * preset in the session with its library key, clears the changed mark and rewrites the labels.
 * refresh compares the live setting with the loaded preset every eighth tick to set that mark.
 * Messages always land in lastMessage and reach the screen only when showDialogs is set.
 */
#include "DunmoPresetBar.h"

namespace
{
// The changed mark compares the whole setting: about four times a second is enough.
constexpr int ticksPerComparison = 8;

// Builds a user entry, with factory off, -1 in the next field, and the file the library would use
// for that name and category; only its key() is used, to record a saved preset as loaded.
DunmoPresetLibrary::Entry userEntryFor (const DunmoPreset& preset, const DunmoPresetLibrary& library)
{
    return { preset.name, preset.category, false, -1, library.fileFor (preset.name, preset.category) };
}
} // namespace

DunmoPresetBar::DunmoPresetBar (VelmoDunmoProcessor& p, VelmoTooltips& t)
    : processorRef (p),
      tooltips (t),
      favourites (VelmoTooltips::settingsFile())
{
    for (auto* button : { &previousButton, &nextButton, &nameButton, &menuButton, &sideButton, &copyButton })
        addAndMakeVisible (*button);

    previousButton.onClick = [this]
    { step (-1); };
    nextButton.onClick = [this]
    { step (1); };
    nameButton.onClick = [this]
    { openBrowser(); };
    menuButton.onClick = [this]
    { showMenu(); };
    sideButton.onClick = [this]
    { switchSide(); };
    copyButton.onClick = [this]
    { copyToOtherSide(); };

    // Titles are what screen readers announce; the tips below carry English and Spanish text.
    previousButton.setTitle ("Previous preset");
    nextButton.setTitle ("Next preset");
    nameButton.setTitle ("Preset browser");
    menuButton.setTitle ("Preset menu");
    sideButton.setTitle ("A/B compare");
    copyButton.setTitle ("Copy to the other side");

    tooltips.add (previousButton, "Previous preset in the list.", "Preset anterior de la lista.");
    tooltips.add (nextButton, "Next preset in the list.", "Preset siguiente de la lista.");
    tooltips.add (nameButton,
                  "The loaded preset; * means the setting changed since it was loaded or saved. Click to browse: search by name, pick a category, F marks a favourite.",
                  juce::String::fromUTF8 ("El preset cargado; * indica que el ajuste cambió desde que se cargó o guardó. Clic para explorar: buscar por nombre, elegir categoría, F marca favorito."));
    tooltips.add (menuButton, "Save, save as, rename, delete, import, export, or Init back to the defaults.",
                  juce::String::fromUTF8 ("Guardar, guardar como, renombrar, borrar, importar, exportar, o Init para volver a los valores iniciales."));
    tooltips.add (sideButton, "A/B: switch between two settings held at once. Both are saved with the session.",
                  juce::String::fromUTF8 ("A/B: alterna entre dos ajustes a la vez. Ambos se guardan con la sesión."));
    tooltips.add (copyButton, "Copy the setting you hear to the other side.", juce::String::fromUTF8 ("Copia el ajuste que suena al otro lado."));

    // The name, side and copy texts come from updateLabels, which reads the session.
    menuButton.setButtonText ("MENU");
    updateLabels();
}

DunmoPresetBar::~DunmoPresetBar()
{
    // The call-out box goes away from the message loop, after this bar: a pick made in between
    // must not reach it.
    if (browser != nullptr)
        browser->onChosen = nullptr;

    // If the browser is still open, its box is dismissed as well.
    if (browser != nullptr)
        if (auto* box = browser->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
}

std::vector<juce::Component*> DunmoPresetBar::focusOrder()
{
    return { &previousButton, &nameButton, &nextButton, &menuButton, &sideButton, &copyButton };
}

void DunmoPresetBar::setLibrary (const DunmoPresetLibrary& newLibrary)
{
    library = newLibrary;
}

juce::String DunmoPresetBar::text (const char* english, const char* spanish) const
{
    // Language 1 selects the Spanish text, read as UTF-8; any other value gives English.
    return tooltips.getLanguage() == 1 ? juce::String::fromUTF8 (spanish) : juce::String (english);
}

void DunmoPresetBar::tell (const juce::String& message)
{
    // Kept even when no dialog is shown, so the last report can be read without a window.
    lastMessage = message;
    if (showDialogs)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Korrand Dunmo", message, {}, this);
}

void DunmoPresetBar::ask (const juce::String& question, const juce::String& yes, std::function<void()> onYes)
{
    lastMessage = question;
    if (! showDialogs)
        return;

    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::QuestionIcon)
                       .withTitle ("Korrand Dunmo")
                       .withMessage (question)
                       .withButton (yes)
                       .withButton (text ("Cancel", "Cancelar"))
                       .withAssociatedComponent (this);
    // The SafePointer drops the answer if the bar is gone; only result 1, the yes button, runs
    // onYes.
    juce::AlertWindow::showAsync (options, [safe = juce::Component::SafePointer<DunmoPresetBar> (this), onYes] (int result)
                                  {
                                      if (safe != nullptr && result == 1)
                                          onYes(); });
}

void DunmoPresetBar::askForName (const juce::String& title, const juce::String& name, const juce::String& category, bool withCategory,
                                 std::function<void (const juce::String&, const juce::String&)> onOk)
{
    // With dialogs off nothing happens and onOk never runs.
    if (! showDialogs)
        return;

    // Created with new: the final true of enterModalState deletes it once dismissed, after the
    // callback has read its editors.
    auto* window = new juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", name, text ("Name", "Nombre"));
    if (withCategory)
        window->addTextEditor ("category", category, text ("Category", "Categoría"));
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (text ("Cancel", "Cancelar"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, juce::ModalCallbackFunction::create ([window, withCategory, onOk] (int result)
                                                                        {
                                                                            const auto newName = window->getTextEditorContents ("name").trim();
                                                                            const auto newCategory = withCategory ? window->getTextEditorContents ("category").trim() : juce::String();
                                                                            // Cancel, Escape or a name that is blank after
                                                                            // trimming calls nothing; the category is empty when
                                                                            // it was not asked for.
                                                                            if (result == 1 && newName.isNotEmpty())
                                                                                onOk (newName, newCategory); }),
                             true);
}

std::optional<DunmoPresetLibrary::Entry> DunmoPresetBar::loadedEntry() const
{
    const auto loaded = processorRef.getPresetSession().getLoaded();
    if (! loaded.has_value())
        return std::nullopt;

    // Matched by key, so nullopt also comes back when the loaded preset matches none of the listed
    // entries.
    for (const auto& entry : library.list())
        if (entry.key() == loaded->key)
            return entry;

    return std::nullopt;
}

// On failure the reason goes through tell and false comes back before anything is applied; on
// success the preset is applied, recorded with the entry's key, and the changed mark cleared.
bool DunmoPresetBar::load (const DunmoPresetLibrary::Entry& entry)
{
    const auto result = library.load (entry);

    if (! result.preset.has_value())
    {
        tell (text ("Cannot load ", "No se puede cargar ") + "\"" + entry.name + "\": " + DunmoPreset::describe (result.problem, result.detail, tooltips.getLanguage()));
        return false;
    }

    result.preset->applyTo (processorRef.getParameterState(), processorRef.getCurveSlots());
    processorRef.getPresetSession().setLoaded (DunmoPresetSession::Loaded { *result.preset, entry.key() });
    changed = false;
    updateLabels();
    return true;
}

void DunmoPresetBar::step (int direction)
{
    const auto entries = library.list();
    const auto count = (int) entries.size();
    if (count == 0)
        return;

    const auto loaded = processorRef.getPresetSession().getLoaded();
    // With no loaded preset in the list, the start sits just outside it, so the first step lands
    // on the first entry going forward or the last going back.
    auto index = direction > 0 ? -1 : count;
    for (int i = 0; i < count; ++i)
        if (loaded.has_value() && entries[(size_t) i].key() == loaded->key)
            index = i;

    // A damaged file is reported and stepped over, once round the list at most.
    for (int tries = 0; tries < count; ++tries)
    {
        // Wraps both ways: with 5 entries, 4 plus 1 gives 0, and 0 minus 1 gives (-1 % 5 + 5) % 5
        // = 4.
        index = ((index + direction) % count + count) % count;
        // Each failed entry is reported by load; if all fail, nothing new is loaded.
        if (load (entries[(size_t) index]))
            return;
    }
}

void DunmoPresetBar::init()
{
    // A default-constructed preset holds the defaults; it is recorded with a default-constructed
    // key rather than a library one.
    DunmoPreset defaults;
    defaults.name = "Init";
    defaults.applyTo (processorRef.getParameterState(), processorRef.getCurveSlots());
    processorRef.getPresetSession().setLoaded (DunmoPresetSession::Loaded { defaults, {} });
    changed = false;
    updateLabels();
}

void DunmoPresetBar::saveAs (const juce::String& name, const juce::String& category, bool replace)
{
    // Captures the live setting, keeps the loaded preset's author and notes, and trims and cuts
    // the name and category to maxLabelLength.
    auto preset = DunmoPreset::capture (processorRef.getParameterState(), processorRef.getCurveSlots());
    if (const auto loaded = processorRef.getPresetSession().getLoaded())
    {
        preset.author = loaded->preset.author;
        preset.notes = loaded->preset.notes;
    }
    preset.name = name.trim().substring (0, DunmoPreset::maxLabelLength);
    preset.category = category.trim().substring (0, DunmoPreset::maxLabelLength);

    const auto result = library.save (preset, replace);

    // An existing name turns into a question; Replace calls this again with replace set, from the
    // same untrimmed arguments.
    if (result.problem == DunmoPreset::Problem::alreadyExists)
    {
        ask (text ("A preset named \"", "Ya existe un preset llamado \"") + preset.name + text ("\" exists. Replace it?", "\". ¿Reemplazarlo?"),
             text ("Replace", "Reemplazar"), [this, name, category]
             { saveAs (name, category, true); });
        return;
    }

    if (result.problem != DunmoPreset::Problem::none)
    {
        tell (text ("Cannot save ", "No se puede guardar ") + "\"" + preset.name + "\": " + DunmoPreset::describe (result.problem, result.detail, tooltips.getLanguage()));
        return;
    }

    // Recorded under the key a user entry for this name and category would have, so loadedEntry
    // can match it against the list.
    processorRef.getPresetSession().setLoaded (DunmoPresetSession::Loaded { preset, userEntryFor (preset, library).key() });
    changed = false;
    updateLabels();
}

void DunmoPresetBar::switchSide()
{
    processorRef.getPresetSession().switchSide (processorRef.getParameterState(), processorRef.getCurveSlots());
    // Zero makes the next refresh compare at once, on tick 1, so the mark follows the new side
    // without waiting.
    ticks = 0;
    updateLabels();
}

void DunmoPresetBar::copyToOtherSide()
{
    // The active side stays the same, so no label changes.
    processorRef.getPresetSession().copyToOtherSide (processorRef.getParameterState(), processorRef.getCurveSlots());
}

void DunmoPresetBar::openBrowser()
{
    // Only one browser at a time.
    if (browser != nullptr)
        return;

    const auto loaded = processorRef.getPresetSession().getLoaded();
    auto content = std::make_unique<DunmoPresetBrowser> (library.list(), favourites, loaded.has_value() ? loaded->key : juce::String(), tooltips.getLanguage());
    // browser points at content that the call-out box comes to own once launched.
    browser = content.get();
    content->onChosen = [this] (const DunmoPresetLibrary::Entry& entry)
    {
        // A failed load is reported and leaves the box open for another pick.
        if (load (entry) && browser != nullptr)
            if (auto* box = browser->findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
    };

    auto* top = getTopLevelComponent();
    // The name button's bounds are converted to the top-level component's coordinates, where the
    // box is placed.
    const auto area = top->getLocalArea (this, nameButton.getBounds());
    juce::CallOutBox::launchAsynchronously (std::move (content), area, top);
    // Lets the user type in the search field straight away.
    if (browser != nullptr)
        browser->getSearchField().grabKeyboardFocus();
}

void DunmoPresetBar::showMenu()
{
    const auto entry = loadedEntry();
    // Save, Rename and Delete are enabled only for a loaded preset that is found in the list and
    // is not a factory one.
    const auto isUser = entry.has_value() && ! entry->factory;

    juce::PopupMenu menu;
    menu.addItem (saveItem, text ("Save", "Guardar"), isUser);
    menu.addItem (saveAsItem, text ("Save as...", "Guardar como..."));
    menu.addItem (renameItem, text ("Rename...", "Renombrar..."), isUser);
    menu.addItem (deleteItem, text ("Delete...", "Borrar..."), isUser);
    menu.addSeparator();
    menu.addItem (importItem, text ("Import file...", "Importar archivo..."));
    menu.addItem (exportItem, text ("Export file...", "Exportar archivo..."));
    menu.addSeparator();
    menu.addItem (initItem, text ("Init (defaults)", "Init (valores iniciales)"));
    // The menu uses the bar's look.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton),
                        [safe = juce::Component::SafePointer<DunmoPresetBar> (this)] (int chosen)
                        {
                            // A dismissed menu gives 0, which falls to the default case.
                            if (safe != nullptr)
                                safe->perform (chosen);
                        });
}

void DunmoPresetBar::perform (int menuItem)
{
    // The loaded entry is looked up again here, since the session may have moved on while the menu
    // was open.
    const auto entry = loadedEntry();
    const auto loaded = processorRef.getPresetSession().getLoaded();
    const auto folder = library.getFolder();
    // File filter for the preset extension, used by both choosers.
    const auto pattern = juce::String ("*") + DunmoPresetFile::extension;

    switch (menuItem)
    {
        case saveItem:
            // Saves under the entry's own name and category.
            if (entry.has_value() && ! entry->factory)
                saveAs (entry->name, entry->category);
            break;
        case saveAsItem:
            askForName (text ("Save preset as", "Guardar preset como"), loaded.has_value() ? loaded->preset.name : juce::String(),
                        loaded.has_value() ? loaded->preset.category : juce::String(), true,
                        [this] (const juce::String& name, const juce::String& category)
                        { saveAs (name, category); });
            break;
        case renameItem:
            if (entry.has_value() && ! entry->factory)
                askForName (text ("Rename preset", "Renombrar preset"), entry->name, {}, false,
                            [this, e = *entry] (const juce::String& name, const juce::String&)
                            {
                                const auto result = library.rename (e, name);
                                if (result.problem != DunmoPreset::Problem::none)
                                    return tell (text ("Cannot rename: ", "No se puede renombrar: ") + DunmoPreset::describe (result.problem, result.detail, tooltips.getLanguage()));
                                // On success the renamed file is loaded through an entry built as
                                // userEntryFor does, with the old category.
                                load ({ name, e.category, false, -1, library.fileFor (name, e.category) });
                            });
            break;
        case deleteItem:
            if (entry.has_value() && ! entry->factory)
                ask (text ("Delete the preset \"", "¿Borrar el preset \"") + entry->name + text ("\"? This cannot be undone.", "\"? No se puede deshacer."),
                     text ("Delete", "Borrar"), [this, e = *entry]
                     {
                         // The session forgets the preset only when removal succeeds; labels are
                         // rewritten either way.
                         if (library.remove (e))
                             processorRef.getPresetSession().setLoaded (std::nullopt);
                         updateLabels(); });
            break;
        case importItem:
            (void) folder.createDirectory();
            // Kept in a member so the FileChooser lives on after launchAsync until its callback
            // runs.
            chooser = std::make_unique<juce::FileChooser> (text ("Import preset", "Importar preset"), folder, pattern);
            chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [this] (const juce::FileChooser& finished)
                                  {
                                      const auto file = finished.getResult();
                                      // An empty File means the chooser was cancelled.
                                      if (file == juce::File())
                                          return;
                                      auto result = library.importFile (file);
                                      // An imported preset is only added to the library, not
                                      // loaded; a name clash asks before importing again with
                                      // replace set.
                                      if (result.problem == DunmoPreset::Problem::alreadyExists)
                                          ask (text ("A preset of that name exists. Replace it?", "Ya existe un preset con ese nombre. ¿Reemplazarlo?"),
                                               text ("Replace", "Reemplazar"), [this, file]
                                               { library.importFile (file, true); });
                                      else if (result.problem != DunmoPreset::Problem::none)
                                          tell (text ("Cannot import ", "No se puede importar ") + file.getFileName() + ": " + DunmoPreset::describe (result.problem, result.detail, tooltips.getLanguage()));
                                  });
            break;
        case exportItem:
            chooser = std::make_unique<juce::FileChooser> (text ("Export preset", "Exportar preset"),
                                                           folder.getChildFile ((loaded.has_value() ? loaded->preset.name : juce::String ("Preset")) + DunmoPresetFile::extension), pattern);
            chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
                                  [this] (const juce::FileChooser& finished)
                                  {
                                      auto file = finished.getResult();
                                      if (file == juce::File())
                                          return;
                                      // The extension is forced whatever the user typed, and the
                                      // file's base name becomes the preset name.
                                      file = file.withFileExtension (DunmoPresetFile::extension);
                                      auto preset = DunmoPreset::capture (processorRef.getParameterState(), processorRef.getCurveSlots());
                                      preset.name = file.getFileNameWithoutExtension();
                                      // Written straight to the chosen file with the static
                                      // exportTo, not into the library.
                                      const auto result = DunmoPresetLibrary::exportTo (preset, file);
                                      if (result.problem != DunmoPreset::Problem::none)
                                          tell (text ("Cannot export: ", "No se puede exportar: ") + DunmoPreset::describe (result.problem, result.detail, tooltips.getLanguage()));
                                  });
            break;
        case initItem:
            init();
            break;
        default:
            break;
    }
}

void DunmoPresetBar::refresh()
{
    // Compares on ticks 1, 9, 17 and so on: with ticksPerComparison at 8, only counts whose
    // remainder is 1 pass.
    if (++ticks % ticksPerComparison != 1)
        return;

    const auto loaded = processorRef.getPresetSession().getLoaded();
    // With nothing loaded the mark stays off.
    const auto nowChanged = loaded.has_value() && ! loaded->preset.sameSetting (DunmoPreset::capture (processorRef.getParameterState(), processorRef.getCurveSlots()),
                                                                                processorRef.getParameterState());
    if (nowChanged != changed)
        changed = nowChanged;

    // Labels are rewritten on every compared tick, with or without a change.
    updateLabels();
}

void DunmoPresetBar::updateLabels()
{
    const auto loaded = processorRef.getPresetSession().getLoaded();
    const auto name = loaded.has_value() ? loaded->preset.name + (changed ? " *" : "") : text ("No preset", "Sin preset");
    // Text is set only when it differs, so most ticks set nothing.
    if (nameButton.getButtonText() != name)
        nameButton.setButtonText (name);

    const auto side = processorRef.getPresetSession().getActiveSide();
    // Side 0 shows A and any other value B; the copy label points from the active side to the
    // other.
    const juce::String sideText (side == 0 ? "A" : "B");
    if (sideButton.getButtonText() != sideText)
        sideButton.setButtonText (sideText);
    const juce::String copyText (side == 0 ? "A>B" : "B>A");
    if (copyButton.getButtonText() != copyText)
        copyButton.setButtonText (copyText);
}

void DunmoPresetBar::resized()
{
    auto area = getLocalBounds();
    const auto h = area.getHeight();
    // Placed from the right: copy h+14, side h and menu h+20, with gaps of 2, 6 and 2 pixels; then
    // previous goes at the left, next at the right and the name in between. At 300 by 26 the name
    // gets 300-40-2-26-6-46-2-26-26 = 126, less 2 on each side, so 122.
    copyButton.setBounds (area.removeFromRight (h + 14));
    area.removeFromRight (2);
    sideButton.setBounds (area.removeFromRight (h));
    area.removeFromRight (6);
    menuButton.setBounds (area.removeFromRight (h + 20));
    area.removeFromRight (2);
    previousButton.setBounds (area.removeFromLeft (h));
    nextButton.setBounds (area.removeFromRight (h));
    nameButton.setBounds (area.reduced (2, 0));
}
