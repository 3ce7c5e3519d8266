/*
 * Table-driven checks of the two input cleaners, sanitize_isbn and sanitize_bn_id: each row gives
 * the typed text and either the cleaned value or the exact InputError message expected.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "services/api/bn_client.h"

using namespace orb;

// The rows imply the ISBN rule: only digits and X are kept, with x raised to X, so the word
// "ISBN", hyphens and blanks go. Nothing left gives the empty-input message. Any count other than
// 10 or 13 gives the length message, as "97883240123a4" drops to 12 characters.
TEST(BnSanitize, IsbnCleaning) {
    struct Case {
        const char* typed;
        const char* cleaned;  // nullptr: fails with `message`
        const char* message;
    } cases[] = {
        {" 978-83-240-1234-5 ", "9788324012345", nullptr},
        {"83 7181 510 x", "837181510X", nullptr},
        {"ISBN 978-83-240-1234-5", "9788324012345", nullptr},
        {"97883X2401234", "97883X2401234", nullptr},
        {"978-83-240-1234", nullptr, "ISBN musi mieć 10 lub 13 znaków (po usunięciu myślników)."},
        {"97883240123a4", nullptr, "ISBN musi mieć 10 lub 13 znaków (po usunięciu myślników)."},
        {"abc", nullptr, "Podaj ISBN."},
        {"", nullptr, "Podaj ISBN."},
    };
    // A row without a cleaned value must throw InputError; returning normally adds a failure.
    for (const auto& c : cases) {
        if (c.cleaned) {
            EXPECT_EQ(sanitize_isbn(QString::fromUtf8(c.typed)), QString::fromUtf8(c.cleaned)) << c.typed;
        } else {
            try {
                sanitize_isbn(QString::fromUtf8(c.typed));
                ADD_FAILURE() << c.typed;
            } catch (const InputError& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.typed;
            }
        }
    }
}

// Blanks are removed anywhere, also after commas. The rest must be ASCII letters or digits in a
// comma list with no empty item, so a doubled, leading or trailing comma, another separator or "ż"
// fails with the single message in bad, while blank input gets its own message.
TEST(BnSanitize, RecordIdentifierCleaning) {
    const QString bad = "Nieprawidłowe ID. Dozwolone: litery/cyfry oraz przecinek jako separator listy.";
    struct Case {
        const char* typed;
        const char* cleaned;
        QString message;
    } cases[] = {
        {" b0000 0012345 ", "b00000012345", {}},
        {"b1,b2", "b1,b2", {}},
        {"b1, b2", "b1,b2", {}},
        {"b1,,b2", nullptr, bad},
        {",b1", nullptr, bad},
        {"b1,", nullptr, bad},
        {"b1;b2", nullptr, bad},
        {"bż1", nullptr, bad},
        {"  ", nullptr, "Podaj ID rekordu."},
    };
    for (const auto& c : cases) {
        if (c.cleaned) {
            EXPECT_EQ(sanitize_bn_id(QString::fromUtf8(c.typed)), QString::fromUtf8(c.cleaned)) << c.typed;
        } else {
            try {
                sanitize_bn_id(QString::fromUtf8(c.typed));
                ADD_FAILURE() << c.typed;
            } catch (const InputError& e) {
                EXPECT_EQ(e.message(), c.message) << c.typed;
            }
        }
    }
}
