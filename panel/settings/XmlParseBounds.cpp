#include "XmlParseBounds.h"

#include <cstring>
#include <string>
#include <unordered_set>

namespace XmlParseBounds
{
namespace
{
using juce::CharacterFunctions;
using juce::CharPointer_ASCII;
using juce::juce_wchar;

/** The parser's own test for a character of a tag or attribute name. */
bool isIdentifierChar(juce_wchar c)
{
    static constexpr juce::uint32 legalChars[] = {0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0};

    if (static_cast<int>(c) < 160)
        return (legalChars[c >> 5] & (1u << (c & 31))) != 0;

    return CharacterFunctions::isLetterOrDigit(c) || c == '_' || c == '-' || c == ':' || c == '.';
}

/** One pass over the text in the parser's order. Each member mirrors the parser's step of
    the same name; where the parser would report an error, loop forever or read past the
    end, the walk fails instead. Nesting is a counter, never recursion. */
class Walk
{
public:
    Walk(juce::String::CharPointerType text, const Limits& limitsToKeep)
        : input(text)
        , limits(limitsToKeep)
    {
    }

    bool run()
    {
        if (input.isEmpty() || !parseHeader())
            return false;

        // A document type may declare entities that the parser expands as markup.
        if (input.compareUpTo(CharPointer_ASCII("<!DOCTYPE"), 9) == 0)
            return false;

        int depth = readStartTag() == Tag::open ? 1 : 0;

        while (depth > 0 && !failed)
        {
            if (depth > limits.maxDepth)
                return false;

            depth += readChildStep();
        }

        return !failed;
    }

private:
    enum class Tag
    {
        none,
        closed,
        open
    };

    bool fail()
    {
        failed = true;
        return false;
    }

    bool countElement()
    {
        if (++elements > limits.maxElements)
            fail();

        return !failed;
    }

    bool parseHeader()
    {
        skipNextWhiteSpace();

        if (input.compareUpTo(CharPointer_ASCII("<?xml"), 5) == 0)
        {
            const auto end = input.indexOf(CharPointer_ASCII("?>"));
            if (end < 0)
                return false;

            input += end + 2;
            skipNextWhiteSpace();
        }

        return true;
    }

    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }

            if (*input != '<')
                return;

            const bool comment = input[1] == '!' && input[2] == '-' && input[3] == '-';
            if (!comment && input[1] != '?')
                return;

            input += comment ? 4 : 2;
            const auto close = input.indexOf(CharPointer_ASCII(comment ? "-->" : "?>"));
            if (close < 0)
            {
                outOfData = true;
                return;
            }

            input += close + (comment ? 3 : 2);
        }
    }

    void skipToken()
    {
        while (isIdentifierChar(*input))
            ++input;
    }

    /** Past a reference the parser decodes to one character: one of the five named ones
        or a character reference to a Unicode scalar value other than NUL. */
    bool skipReference()
    {
        ++input;

        for (const char* name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        {
            const auto length = static_cast<int>(std::strlen(name));
            if (input.compareIgnoreCaseUpTo(CharPointer_ASCII(name), length) == 0)
            {
                input += length;
                return true;
            }
        }

        if (*input != '#')
            return fail();

        ++input;
        const bool hex = *input == 'x' || *input == 'X';
        if (hex)
            ++input;

        juce::int64 code = 0;
        int digits = 0;

        for (; *input != ';'; ++input)
        {
            const auto value = hex ? CharacterFunctions::getHexDigitValue(*input)
                                   : (*input >= '0' && *input <= '9' ? static_cast<int>(*input - '0') : -1);
            if (value < 0 || ++digits > (hex ? 6 : 7))
                return fail();

            code = code * (hex ? 16 : 10) + value;
        }

        ++input;

        // A surrogate or a number beyond U+10FFFF would become a string JUCE cannot encode.
        if (digits == 0 || code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return fail();

        return true;
    }

    /** The parser appends each run and each reference to the value, copying all of it. */
    bool readQuotedString()
    {
        const auto quote = *input;
        ++input;
        juce::int64 length = 0;

        for (;;)
        {
            const auto c = *input;
            if (c == quote)
            {
                ++input;
                return true;
            }

            if (c == 0)
                return fail();

            if (c == '&')
            {
                if (!skipReference())
                    return false;
                length += 4;
            }
            else
            {
                const auto start = input;
                while (*input != quote && *input != '&' && *input != 0)
                    ++input;
                length += input.getAddress() - start.getAddress();
            }

            copiedBytes += length;
            if (copiedBytes > limits.maxCopiedBytes)
                return fail();
        }
    }

    bool countAttribute(juce::String::CharPointerType nameStart)
    {
        if (++attributes > limits.maxAttributes)
            return fail();

        return countName(nameStart);
    }

    /** The name that ends at input. Every distinct tag and attribute name goes into
        JUCE's global string pool, a sorted array. */
    bool countName(juce::String::CharPointerType nameStart)
    {
        names.emplace(nameStart.getAddress(),
                      static_cast<size_t>(input.getAddress() - nameStart.getAddress()));
        if (static_cast<int>(names.size()) > limits.maxNames)
            return fail();

        return true;
    }

    /** An element's start tag and its attributes: closed for an element that ends there,
        open when its children follow, none when there is no element. */
    Tag readStartTag()
    {
        skipNextWhiteSpace();
        if (outOfData || *input != '<')
            return Tag::none;

        ++input;
        if (!isIdentifierChar(*input))
        {
            skipNextWhiteSpace();
            if (!isIdentifierChar(*input))
            {
                fail();
                return Tag::none;
            }
        }

        const auto tagName = input;
        skipToken();
        if (!countElement() || !countName(tagName))
            return Tag::none;

        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Tag::closed;
            }

            if (c == '>')
            {
                ++input;
                return Tag::open;
            }

            if (!isIdentifierChar(c))
            {
                if (!outOfData)
                    fail();
                return Tag::closed;
            }

            const auto nameStart = input;
            skipToken();
            if (!countAttribute(nameStart))
                return Tag::none;

            skipNextWhiteSpace();
            if (*input != '=')
            {
                fail();
                return Tag::none;
            }

            ++input;
            skipNextWhiteSpace();

            // "name=" without a quote ends the element there, without an error.
            if (*input != '"' && *input != '\'')
                return Tag::closed;

            if (!readQuotedString())
                return Tag::none;
        }
    }

    /** One turn of the parser's loop over an element's children: -1 when the element
        ends, 1 when a child's own children follow, 0 otherwise. */
    int readChildStep()
    {
        const auto before = input;
        skipNextWhiteSpace();

        if (outOfData)
        {
            fail();
            return -1;
        }

        if (*input == '<')
        {
            if (input[1] == '/')
            {
                const auto closeTag = input.indexOf(static_cast<juce_wchar>('>'));
                if (closeTag >= 0)
                    input += closeTag + 1;
                return -1;
            }

            if (input[1] == '!' &&
                CharacterFunctions::compareUpTo(input + 2, CharPointer_ASCII("[CDATA["), 7) == 0)
            {
                input += 9;
                const auto end = input.indexOf(CharPointer_ASCII("]]>"));
                if (end < 0)
                {
                    fail();
                    return -1;
                }

                input += end + 3;
                return countElement() ? 0 : -1;
            }

            switch (readStartTag())
            {
            case Tag::none:
                return -1;
            case Tag::open:
                return 1;
            case Tag::closed:
                return 0;
            }
        }

        input = before;
        readCharacterBlock();

        // Text that is only a processing instruction: the parser steps back over it forever.
        if (input == before)
        {
            fail();
            return -1;
        }

        return 0;
    }

    void readCharacterBlock()
    {
        if (!countElement())
            return;

        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (!(input[1] == '!' && input[2] == '-' && input[3] == '-'))
                    return;

                input += 4;
                const auto close = input.indexOf(CharPointer_ASCII("-->"));
                if (close < 0)
                {
                    fail();
                    return;
                }

                input += close + 3;
            }
            else if (c == 0)
            {
                fail();
                return;
            }
            else if (c == '&')
            {
                if (!skipReference())
                    return;
            }
            else
            {
                ++input;
            }
        }
    }

    juce::String::CharPointerType input;
    const Limits& limits;
    bool outOfData = false;
    bool failed = false;
    int elements = 0;
    int attributes = 0;
    juce::int64 copiedBytes = 0;
    std::unordered_set<std::string> names;
};
} // namespace

bool parsesWithin(const juce::String& text, const Limits& limits)
{
    return Walk(text.getCharPointer(), limits).run();
}
} // namespace XmlParseBounds
