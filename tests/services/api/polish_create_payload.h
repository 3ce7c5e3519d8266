#pragma once
// The create payload of the whole National Library of Poland test file (ten records): the values
// come from its first record, the whole file travels as `marc_blob` (written B64 here in place of
// its base64) and is what the digest covers.
#include <string>

namespace orb::testing {

// The payload as JSON text with `idek` given as JSON ("null", or a quoted text) and `more`, the
// request's own members after the payload's (each with its leading comma), before the final brace.
inline std::string polish_create_payload(const std::string& idek, const std::string& more = {}) {
    return R"({"record":{"hash":"13f42f49ded91c0f572d4d0382b540c4","idek":)" + idek +
           R"(,"isbn":"8324700889","title":"Duma i uprzedzenie",)"
           R"("responsibility":"Jane Austen ; z ang. przeł. Anna Przedpełska-Trzeciakowska",)"
           R"("work_type":"książki","place_of_publication":"Warszawa",)"
           R"("publisher":"Świat Książki - Bertelsmann Media","publication_year":2006,)"
           R"("language":"pol","cover_url":null,"cover_description":null,)"
           R"("publisher_description":null,"source":"bn","status":"review","marc_blob":"B64"},)"
           R"("contributors":[{"type_code":"main_person","role_code":"author",)"
           R"("name":"Austen, Jane","authority_id":null},{"type_code":"added_person",)"
           R"("role_code":"translator","name":"Przedpełska-Trzeciakowska, Anna",)"
           R"("authority_id":null}],"series":[],"subjects":[{"type_code":"topic",)"
           R"("source_code":"DBN","value":"Powieść angielska"}],"audience":[],)"
           R"("physical_description":{"physical_extent":"367, [1] s",)"
           R"("physical_illustrations":null,"physical_format":"21 cm",)"
           R"("physical_accompanying_material":null})" +
           more + "}";
}

}  // namespace orb::testing
