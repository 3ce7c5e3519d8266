#pragma once
#include <QString>

namespace orb {

// Base addresses of every remote service, injected into the clients so tests can use fakes.
struct ServiceEndpoints {
    QString bn_base_url;      // National Library: /api/networks/bibs.marc, bibs.json, ...
    QString fostra_api_url;   // catalogue script (…/fostra/api.php)
    QString fostra_base_url;  // catalogue web address, for relative cover links
    QString release_url;      // release endpoint
    QString dbn_base_url;     // DBN descriptor suggest service and descriptor pages
    QString gemini_base_url;  // Gemini API

    // The production addresses.
    static ServiceEndpoints defaults();
};

}  // namespace orb
