/*
 * Decodes PNG bytes through a loader fixed to the png type and returns a referenced pixbuf, or
 * nullptr.
 */
#include "platform/linux/pixbuf_from_png.h"

namespace kinetta {

GdkPixbuf* pixbuf_from_png(const std::string& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf) g_object_ref(pixbuf);
    } else {
        // After a failed write the loader is still closed, with its error ignored, before it is
        // released.
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

}  // namespace kinetta
