/*
 * Tests the editor's hover tips: one switch flips every tip between English and Spanish, writes
 * the choice to a settings file, and the next editor opened reads it back. The helpers read and
 * write that file and collect the tooltip of each control that the test access object lists, in
 * its order, so a sample's entry number indexes the same control every time. The first test
 * requires that the settings folder does not exist yet, so the editor starts from no saved
 * language.
 */
#include "EditorTestSupport.h"

using editortest::EditorTest;

namespace
{
// juce::String's const char* constructor expects ASCII, so the accented Spanish samples go through
// fromUTF8 before they are compared.
juce::String es (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

juce::String settingsBytes()
{
    // Reads the raw bytes, so tests see the line endings exactly as saved; a missing file leaves
    // the block, and so the result, empty.
    juce::MemoryBlock block;
    VelmoTooltips::settingsFile().loadFileAsData (block);
    return block.toString();
}

void writeSettings (const juce::String& text)
{
    const auto file = VelmoTooltips::settingsFile();
    // ASSERT_TRUE in a void helper only returns from the helper, and gtest then records the
    // failure; the calling test carries on.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // No UTF-16 and no byte order mark, with "\n" line endings, so the file holds each case's
    // content exactly as written.
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
}

juce::StringArray tipsOf (VelmoDunmoEditorTestAccess& access)
{
    juce::StringArray tips;
    for (auto* control : access.tipControls())
        tips.add (control->getTooltip());
    return tips;
}

// A few entries checked word for word; the rest are checked for switching as a whole.
struct TipSample
{
    // Index into the list that tipsOf returns.
    int entry;
    const char* english;
    const char* spanish;
};

const TipSample samples[] = {
    {0, "Language of these hover tips: English / Spanish", "Idioma de estos textos de ayuda: inglés / español"},
    {5, "Depth, 0 to 100 %: how far the volume dips. The dotted curve is what is really applied.",
     "Depth, 0 a 100 %: cuánto se hunde el volumen. La curva punteada es la que realmente se aplica."},
    {20, "Output trim, -24 to +12 dB.", "Ganancia de salida, -24 a +12 dB."},
    {21, "Bypass: the audio passes through untouched (the dot goes grey). It stays delayed by the lookahead, so bypassing never moves the track in time.",
     "Bypass: el audio pasa sin tocarse (el punto se pone gris). Sigue atrasado por el lookahead, así el bypass nunca corre la pista en el tiempo."},
    {25, "Trigger hold, 10 to 1000 ms: the shortest time between two triggers. A hit that comes sooner does not restart the curve. Audio mode only.",
     "Trigger hold, 10 a 1000 ms: el tiempo mínimo entre dos disparos. Un golpe que llega antes no reinicia la curva. Solo en modo Audio."},
    {26, "Listen: plays what the detector hears, after its low and high cut, instead of the output, so the band can be tuned by ear. Audio mode only.",
     "Listen: en vez de la salida suena lo que escucha el detector, después de sus cortes de graves y agudos, para ajustar la banda de oído. Solo en modo Audio."},
    {27, "Lookahead, 0 to 10 ms: delays the audio by this much and reports the delay to the host, which compensates it, so the dip lands on the kick instead of just after it.",
     "Lookahead, 0 a 10 ms: atrasa el audio este tiempo y le informa el atraso al host, que lo compensa, así el hueco cae justo sobre el bombo y no un poco después."},
    {29, "MIDI out note: sends each detected kick as this note on MIDI channel 1, louder kicks with higher velocity (Off: no MIDI out). Audio mode only.",
     "Nota MIDI de salida: manda cada bombo detectado como esta nota por el canal MIDI 1, con más velocity cuanto más fuerte el bombo (Off: sin salida MIDI). Solo en modo Audio."},
    {30, "Delta: plays only what the pump removes (the dry signal minus the pumped one), to hear exactly what the dip takes away.",
     "Delta: suena solo lo que el bombeo le saca a la señal (la señal seca menos la bombeada), para escuchar exactamente qué se lleva el hueco."},
    {33, "Swing, 0 to 100 %: cycles go in pairs counted from the bar, and the second of each pair starts late, up to the first taking three quarters of the pair. Sync mode only.",
     "Swing, 0 a 100 %: los ciclos van de a pares contados desde el compás, y el segundo de cada par arranca tarde, hasta que el primero ocupa tres cuartos del par. Solo en modo Sync."},
    {35, "Mid: only the centre (L+R)/2 pumps and the sides pass untouched: duck the bass and the vocal, keep the wide pads. Spread does nothing here: one signal pumps.",
     "Mid: solo bombea el centro (L+R)/2 y los costados pasan sin tocarse: baja el bajo y la voz, deja los pads abiertos. El spread no hace nada acá: bombea una sola señal."},
    {36, "Side: only the sides (L-R)/2 pump and the centre passes untouched: duck the wide pads, keep the centred bass. Spread does nothing here: one signal pumps.",
     "Side: solo bombean los costados (L-R)/2 y el centro pasa sin tocarse: baja los pads abiertos, deja el bajo centrado. El spread no hace nada acá: bombea una sola señal."},
};
} // namespace

TEST_F (EditorTest, SwitchTogglesEveryTipAndRemembersTheLanguage)
{
    const auto file = VelmoTooltips::settingsFile();
    EXPECT_EQ (file.getFileName(), "suite-settings.txt");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "korrand");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
    ASSERT_FALSE (file.getParentDirectory().exists());

    openEditor();
    EXPECT_EQ (access->tooltips().getLanguage(), 0);
    EXPECT_EQ (access->languageSwitch().displayedLanguage, 0);
    EXPECT_EQ (access->languageSwitch().getName(), "language");

    const auto english = tipsOf (*access);
    // The count pins the number of tip controls, so that adding or removing one shows up here as
    // well as in the sample indices.
    ASSERT_EQ (english.size(), 56);
    for (const auto& s : samples)
        EXPECT_EQ (english[s.entry], s.english) << s.entry;

    // Calls the switch's handler directly: the test needs no mouse and no message loop.
    access->languageSwitch().onClick();
    // Saving writes the key with CRLF line endings, which is why settingsBytes compares raw bytes.
    EXPECT_EQ (settingsBytes(), "tooltips=es\r\n");
    EXPECT_EQ (access->languageSwitch().displayedLanguage, 1);
    // The toggle state stays false; the language is shown through displayedLanguage, not the
    // button's toggle.
    EXPECT_FALSE (access->languageSwitch().getToggleState());

    const auto spanish = tipsOf (*access);
    // Every tip must change, not only the sampled ones, so a control left with English text fails
    // here by its index.
    for (int i = 0; i < english.size(); ++i)
    {
        EXPECT_FALSE (spanish[i].isEmpty()) << i;
        EXPECT_NE (spanish[i], english[i]) << i;
    }
    for (const auto& s : samples)
        EXPECT_EQ (spanish[s.entry], es (s.spanish)) << s.entry;

    // The next editor opened starts in the saved language.
    editor.reset();
    // The new editor has no in-memory state from the last one, so Spanish here can only come from
    // the file.
    openEditor();
    EXPECT_EQ (tipsOf (*access), spanish);
    EXPECT_EQ (access->languageSwitch().displayedLanguage, 1);

    access->languageSwitch().onClick();
    EXPECT_EQ (settingsBytes(), "tooltips=en\r\n");
    EXPECT_EQ (tipsOf (*access), english);
    EXPECT_EQ (access->languageSwitch().displayedLanguage, 0);
}

// The expected values show how the file is read: "tooltips=es" is matched even inside a longer
// line, case-sensitively, and any other content, an empty file included, gives English (0).
TEST_F (EditorTest, SettingsFileContentPicksTheLanguage)
{
    const struct
    {
        const char* content;
        int language;
    } cases[] = {
        {"tooltips=es", 1},
        {"theme=dark\nscale=1.25\nmore tooltips=es here\n", 1},
        {"Tooltips=es\n", 0},
        {"tooltips=ES\n", 0},
        {"tooltips=en\n", 0},
        {"", 0},
    };

    for (const auto& c : cases)
    {
        writeSettings (c.content);
        openEditor();
        EXPECT_EQ (access->tooltips().getLanguage(), c.language) << c.content;
        EXPECT_EQ (access->languageSwitch().displayedLanguage, c.language) << c.content;
        // Also checks a real tip's text, not just the language number.
        EXPECT_EQ (access->bypassToggle().getTooltip().startsWith ("Bypass: el audio"), c.language == 1) << c.content;
        // Closing the editor before the next writeSettings means each case is read by a fresh
        // editor.
        editor.reset();
    }

    // The file holds other settings too (the preset favourites): a save keeps them.
    writeSettings ("theme=dark\ntooltips=es\n");
    openEditor();
    access->languageSwitch().onClick();
    // The save puts the tooltips line first and keeps the other line, both with CRLF endings.
    EXPECT_EQ (settingsBytes(), "tooltips=en\r\ntheme=dark\r\n");
}

// A directory holding a file sits where the settings file should be; reading it gives English.
TEST_F (EditorTest, SettingsPathHeldByAFolderMeansEnglish)
{
    // Not empty, so the save cannot replace it either.
    ASSERT_TRUE (VelmoTooltips::settingsFile().getChildFile ("keep").create());
    openEditor();
    EXPECT_EQ (access->tooltips().getLanguage(), 0);

    // The write fails on the folder; the language still switches for this window.
    access->languageSwitch().onClick();
    // The in-memory language changes even though nothing could be written.
    EXPECT_EQ (access->tooltips().getLanguage(), 1);
    EXPECT_TRUE (VelmoTooltips::settingsFile().isDirectory());
}

// Uses VelmoTooltips on its own, with a bare parent component and no editor.
TEST_F (EditorTest, EmptySpanishTextFallsBackToEnglish)
{
    juce::Component parent;
    juce::Slider control;
    VelmoTooltips tips (parent);
    // The empty {} is the Spanish text.
    tips.add (control, "Only in English.", {});
    EXPECT_EQ (control.getTooltip(), "Only in English.");

    // After the switch the language is Spanish (1), yet the control keeps the English text because
    // no Spanish was given.
    tips.languageSwitch.onClick();
    EXPECT_EQ (tips.getLanguage(), 1);
    EXPECT_EQ (control.getTooltip(), "Only in English.");
}
