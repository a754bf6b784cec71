/*
 * Turns a curve text or file refusal into the one-line message a user sees, in English or, for
 * language 1, in Spanish. Each problem has a fixed sentence. tooManyPoints and notANumber splice
 * in the point number, the limit or the offending value. File read and write failures add the
 * result's detail in parentheses when there is one.
 */
#include "DunmoCurveMessages.h"

namespace
{
// A hostile value can be long; the message needs only its start.
juce::String quoted (const juce::String& text)
{
    // Example: a 30-character value shows as its first 24 characters followed by "...", all inside
    // double quotes; a value of 24 characters or fewer is quoted whole.
    constexpr int longest = 24;
    return "\"" + (text.length() > longest ? text.substring (0, longest) + "..." : text) + "\"";
}
} // namespace

juce::String DunmoCurveMessages::describe (const DunmoCurveText::Result& result, int language)
{
    using Problem = DunmoCurveText::Problem;

    const auto text = [language] (const char* english, const char* spanish)
    {
        // Any language other than 1 gets English. The Spanish goes through fromUTF8 because its
        // accented letters are UTF-8 bytes in the source, while the English literals are plain
        // ASCII.
        return language == 1 ? juce::String::fromUTF8 (spanish) : juce::String (english);
    };

    const auto withDetail = [&result] (const juce::String& reason)
    {
        return result.detail.isNotEmpty() ? reason + " (" + result.detail + ")" : reason;
    };

    switch (result.problem)
    {
        case Problem::empty:
            return text ("there is no text", "no hay texto");
        case Problem::tooLong:
            return text ("the text is too long for a curve", "el texto es demasiado largo para una curva");
        case Problem::documentType:
            return text ("the text declares a DOCTYPE or an ENTITY", "el texto declara un DOCTYPE o un ENTITY");
        case Problem::notXml:
            return text ("the text is not valid XML", "el texto no es XML válido");
        case Problem::unsupportedMarkup:
            return text ("the text holds markup a curve never has (a processing instruction, CDATA, an entity or deep nesting)",
                         "el texto contiene marcado que una curva nunca tiene (una instrucción de procesamiento, CDATA, una entidad o un anidamiento profundo)");
        case Problem::notACurve:
            return text ("there is no CURVE element", "no hay un elemento CURVE");
        case Problem::tooFewPoints:
            return text ("a curve needs at least 2 points", "una curva necesita al menos 2 puntos");
        case Problem::tooManyPoints:
            // Here result.point is read as the number of points found, giving for instance "300
            // points, at most " followed by DunmoCurveText::maxPoints.
            return juce::String (result.point) + text (" points, at most ", " puntos, como máximo ") + juce::String (DunmoCurveText::maxPoints);
        case Problem::notANumber:
            // Here result.point is the point's number and result.detail the text that failed to
            // parse, cut short by quoted.
            return text ("point ", "punto ") + juce::String (result.point) + ": " + quoted (result.detail) + text (" is not a number", " no es un número");
        case Problem::fileMissing:
            return text ("the file does not exist", "el archivo no existe");
        case Problem::fileUnreadable:
            return withDetail (text ("the file cannot be read", "no se puede leer el archivo"));
        case Problem::fileTooLarge:
            return text ("the file is too large for a curve", "el archivo es demasiado grande para una curva");
        case Problem::cannotWrite:
            return withDetail (text ("the file cannot be written", "no se puede escribir el archivo"));
        case Problem::cannotReplace:
            return withDetail (text ("the file cannot be replaced", "no se puede reemplazar el archivo"));
        case Problem::none:
            break;
    }

    // A result with no problem falls out of the switch to an empty string.
    return {};
}
