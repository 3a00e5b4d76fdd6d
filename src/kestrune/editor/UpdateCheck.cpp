/*
 * Builds the update request address, classifies the reply and decides whether a stored version is
 * newer than the running one. A reply is reduced to its first line and tested strictly, whereas
 * the comparison parses leniently, taking leading integers and clamping them, so odd stored text
 * still gives a result. The functions share no state.
 */
#include "kestrune/editor/UpdateCheck.h"
#include "kestrune/editor/MakerAddresses.h"

#include <climits>
#include <cstdint>

juce::URL UpdateCheck::endpointFor (const juce::String& productTitle)
{
    return juce::URL (MakerAddresses::getUpdateEndpoint()).withParameter ("p", productTitle);
}

UpdateCheck::Reply UpdateCheck::readReply (const juce::String& body)
{
    if (body.isEmpty())
        return { Reply::Kind::unknownProduct, {} };

    // Cutting at both line end characters makes "1.2.3\r\n" yield "1.2.3".
    const auto line = body.upToFirstOccurrenceOf ("\n", false, false)
                          .upToFirstOccurrenceOf ("\r", false, false)
                          .trim();
    if (line.startsWith ("Unknown"))
        return { Reply::Kind::unknownProduct, line };
    if (isVersion (line))
        return { Reply::Kind::version, line };
    return { Reply::Kind::notAVersion, line };
}

bool UpdateCheck::isVersion (const juce::String& text)
{
    // digits counts within the current number. "1..2" fails at its second dot, where digits is 0,
    // and a fifth number fails at the fourth dot, where parts is already 4.
    int parts = 1, digits = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c >= '0' && c <= '9')
        {
            if (++digits > maxVersionDigits)
                return false;
        }
        else if (c == '.' && digits > 0 && parts < maxVersionParts)
        {
            ++parts;
            digits = 0;
        }
        else
        {
            return false;
        }
    }
    // Refuses an empty text and one ending in a dot.
    return digits > 0;
}

juce::StringArray UpdateCheck::splitVersion (const juce::String& text)
{
    juce::StringArray components;
    if (text.isEmpty())
        return components;

    int start = 0;
    for (;;)
    {
        const int dot = text.indexOfChar (start, '.');
        if (dot < 0)
        {
            components.add (text.substring (start));
            return components;
        }
        components.add (text.substring (start, dot));
        start = dot + 1;
    }
}

int UpdateCheck::leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');

    long long value = 0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10 + (*p++ - '0');
        // Clamped after each digit, so the next multiplication cannot overflow. The cap is one
        // above INT_MAX because INT_MIN has that magnitude; jlimit cuts the positive case.
        if (value > (long long) INT_MAX + 1)
            value = (long long) INT_MAX + 1;
    }
    if (negative)
        value = -value;
    return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, value);
}

int64_t UpdateCheck::leadingMillis (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t')
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');

    int64_t value = 0;
    while (*p >= '0' && *p <= '9')
    {
        const int digit = (int) (*p++ - '0');
        // Tested before multiplying, since signed overflow is undefined. The test is exact:
        // INT64_MAX ends in 7, so with all its earlier digits read a 7 still fits and an 8
        // saturates.
        if (value > (INT64_MAX - digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

UpdateCheck::Comparison UpdateCheck::compareVersions (const juce::String& stored, const juce::String& running)
{
    const auto remoteParts = splitVersion (stored);
    const auto localParts = splitVersion (running);

    Comparison result { false, running };
    // Numbers decide, not text: stored "1.10" beats running "1.9". Only stored components are
    // visited, so stored "1.2" against running "1.2.5" finds no difference and returns the running
    // version.
    for (int i = 0; i < remoteParts.size(); ++i)
    {
        const int remote = leadingInteger (remoteParts[i]);
        const int local = i < localParts.size() ? leadingInteger (localParts[i]) : 0;

        if (remote > local)
            return { true, stored };
        if (remote < local)
            return { false, stored };
    }
    return result;
}
