#pragma once
// The names of the cases of a parameterised suite, made of what each case shows: the words of the
// sentence, each capitalised, the Polish letters without their marks ("a send refused as held"
// is ASendRefusedAsHeld, "Usuń" is Usun).
#include <QChar>
#include <QHash>
#include <QString>

#include <cctype>
#include <string>

namespace orb::testing {

inline std::string case_name(const QString& what) {
    static const QHash<QChar, char> plain{{u'ą', 'a'}, {u'ć', 'c'}, {u'ę', 'e'}, {u'ł', 'l'}, {u'ń', 'n'},
                                          {u'ó', 'o'}, {u'ś', 's'}, {u'ź', 'z'}, {u'ż', 'z'}, {u'Ą', 'A'},
                                          {u'Ć', 'C'}, {u'Ę', 'E'}, {u'Ł', 'L'}, {u'Ń', 'N'}, {u'Ó', 'O'},
                                          {u'Ś', 'S'}, {u'Ź', 'Z'}, {u'Ż', 'Z'}};
    std::string name;
    bool word_start = true;
    for (const QChar c : what) {
        const char ascii = c.unicode() < 0x80 ? char(c.unicode()) : plain.value(c, '\0');
        if (ascii == '\'') continue;  // "the window's record" is WindowsRecord
        if (!std::isalnum(static_cast<unsigned char>(ascii))) {
            word_start = true;
            continue;
        }
        name += word_start ? char(std::toupper(static_cast<unsigned char>(ascii))) : ascii;
        word_start = false;
    }
    return name;
}

inline std::string case_name(const char* what) { return case_name(QString::fromUtf8(what)); }
inline std::string case_name(const std::string& what) { return case_name(QString::fromStdString(what)); }

// A name generator for INSTANTIATE_TEST_SUITE_P over a table whose rows tell what they show in
// `what`.
struct NamedByWhat {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return case_name(info.param.what);
    }
};

}  // namespace orb::testing
