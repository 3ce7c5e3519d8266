/*
 * Builds the production endpoint set by converting each UTF-8 constant from endpoints.h to a
 * QString; tests build their own ServiceEndpoints instead of calling defaults.
 */
#include "services/service_endpoints.h"

#include "services/endpoints.h"

namespace orb {

ServiceEndpoints ServiceEndpoints::defaults() {
    ServiceEndpoints e;
    e.bn_base_url = QString::fromUtf8(endpoints::BN_BASE_URL);
    e.fostra_api_url = QString::fromUtf8(endpoints::FOSTRA_API_URL);
    e.fostra_base_url = QString::fromUtf8(endpoints::FOSTRA_BASE_URL);
    e.release_url = QString::fromUtf8(endpoints::RELEASE_URL);
    e.dbn_base_url = QString::fromUtf8(endpoints::DBN_BASE_URL);
    e.gemini_base_url = QString::fromUtf8(endpoints::GEMINI_BASE_URL);
    return e;
}

}  // namespace orb
