#pragma once
// The cover of the record in the main window's "Okładka" box: resolving a catalogue record's cover
// link, downloading it in the background into the cover cache, and the preview. Plain values and
// blocking helpers; the window (cover_box.cpp) owns the cover and its status text.
#include <QByteArray>
#include <QImage>
#include <QString>

#include "platform/errors.h"

namespace orb {

inline constexpr int COVER_PREVIEW_WIDTH = 220;
inline constexpr int COVER_PREVIEW_HEIGHT = 320;
inline constexpr int COVER_DOWNLOAD_TIMEOUT_MS = 15000;
// A cover bigger than this is no cover but a mistake or an attack; also checked against the
// announced length before anything is received.
inline constexpr qint64 COVER_MAX_BYTES = 20LL * 1024 * 1024;
inline constexpr const char* COVER_USER_AGENT = "Orbisca Fostra Desktop/0.8";
// The folder in the system's temporary folder that holds downloaded covers.
inline constexpr const char* COVER_CACHE_FOLDER = "orbisca_fostra_covers";
inline constexpr const char* COVER_STATUS_NONE = "(brak) – przy wysyłce użyję placeholdera";
inline constexpr const char* COVER_STATUS_NO_PLACEHOLDER =
    "(brak) – przy wysyłce użyję placeholdera (BRAK PLIKU placeholder)";

// The absolute address of a cover link: empty for an empty link; an http or https link with a
// host unchanged; anything else a path on the catalogue's web site `site_base_url`.
QString resolve_cover_url(const QString& link, const QString& site_base_url);

// The file extension (with its dot) of a downloaded cover by its content type; ".jpg" for any
// type outside the table or none.
QString cover_extension_for_content_type(const QByteArray& content_type);

// The record's identifier, else its ISBN, else "cover", with every character other than ASCII
// letters, digits, ".", "_" and "-" replaced by "_".
QString cover_file_stem(const QString& bn_id, const QString& isbn);

// The extension (with its dot) a copy of the cover is offered with: the cover's own, else ".jpg".
QString cover_copy_extension(const QString& cover_path);

// Everything one download needs, taken when it starts.
struct CoverDownloadRequest {
    QString url;        // absolute address
    QString stem;       // file-name stem
    QString cache_dir;  // where the cover is stored
};

// The site has no cover at the address (HTTP 404): the record has none, as known as a download.
inline constexpr const char* COVER_NOT_FOUND = "HTTP 404";
class CoverNotFound : public ServiceError {
  public:
    CoverNotFound() : ServiceError(QString::fromUtf8(COVER_NOT_FOUND)) {}
};

// Downloads the cover (http or https only, at most COVER_MAX_BYTES, redirects followed) and
// stores it in the cache folder as stem + extension, replacing an older file of that name. A body
// that does not decode as an image is refused. Returns the file's path; throws UserError with the
// reason. Blocking: runs on a background thread and touches no widget.
QString download_cover(const CoverDownloadRequest& request);

// True when the bytes decode as an image (the toolkit's readers, else libvips).
bool decodes_as_image(const QByteArray& bytes);

// The preview of an image file: in RGB (or RGBA), shrunk with its proportions kept to fit within
// COVER_PREVIEW_WIDTH x COVER_PREVIEW_HEIGHT, never enlarged. A null image when the file cannot
// be read as one.
QImage cover_preview_image(const QString& path);

}  // namespace orb
