#pragma once
// Production addresses of the services the application speaks to, in one place. Everything that
// talks to a service takes its address from orb::ServiceEndpoints (services/service_endpoints.h),
// whose defaults are these; tests point them at fakes on 127.0.0.1.
//
// The catalogue's host is a build option (ORB_FOSTRA_BASE_URL); ORB_FOSTRA_API_URL in the
// environment still replaces the whole catalogue script address at run time. Its item pages are
// the record rules' own (marc_thinker.h), since only the 856 link names them.

namespace orb::endpoints {

// National Library of Poland, bibliographic and authority data.
inline constexpr const char* BN_BASE_URL = "https://data.bn.org.pl";

// The Fostra catalogue: web address (relative cover links) and its one API script.
inline constexpr const char* FOSTRA_BASE_URL = ORB_FOSTRA_BASE_URL;
inline constexpr const char* FOSTRA_API_URL = ORB_FOSTRA_BASE_URL "/fostra/api.php";

// DBN descriptor suggest service (/khw/suggest) and its descriptor pages (/descriptor-details/).
inline constexpr const char* DBN_BASE_URL = "https://dbn.bn.org.pl";

// Google's Gemini generative-model API.
inline constexpr const char* GEMINI_BASE_URL = "https://generativelanguage.googleapis.com";

// Release endpoint for self-update.
inline constexpr const char* RELEASE_URL = ORB_FOSTRA_BASE_URL "/release/index.php";

}  // namespace orb::endpoints
