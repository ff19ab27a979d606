/*
 * Turns rendered figures into textures and back. figure_textures_from checks the pixels and calls
 * the factory held by the UiContext; gl_texture_factory supplies the OpenGL one. Its textures
 * carry their own release function, so the last handle must be dropped while the OpenGL context is
 * current.
 */
#include "app/textures.h"

#include <GL/gl.h>

#include <cstdint>

#include "app/ui.h"

std::vector<FigureTexture> figure_textures_from(const UiContext& ui, std::vector<RenderedFigure> figures) {
  std::vector<FigureTexture> out;
  out.reserve(figures.size());
  for (RenderedFigure& f : figures) {
    FigureTexture t;
    const FigureImage* image = f.image.get();
    // The upload reads width * height * 4 bytes whatever the buffer holds, so the size must match
    // exactly: a 2 x 3 image needs 24 bytes. The cast makes the product a size_t.
    if (image != nullptr && ui.make_texture &&
        image->pixels.size() == static_cast<std::size_t>(image->width) * image->height * 4)
      t.texture = ui.make_texture(*image, "fig-" + f.slug);
    // Moved last, since the slug and the image are read from f above.
    t.figure = std::move(f);
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<RenderedFigure> figures_of(const std::vector<FigureTexture>& textures) {
  std::vector<RenderedFigure> out;
  out.reserve(textures.size());
  for (const FigureTexture& t : textures) out.push_back(t.figure);
  return out;
}

TextureFactory gl_texture_factory() {
  return [](const FigureImage& image, std::string_view name) -> std::shared_ptr<UiTexture> {
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return nullptr;
    // The binding found here is put back after the upload, so other drawing code does not notice
    // the change.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The toolkit's renderer blends straight alpha, so the straight pixels go up as they are.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    auto t = std::make_shared<UiTexture>();
    t->id = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
    t->width = image.width;
    t->height = image.height;
    t->name = std::string(name);
    t->release = [](void* p) {
      const GLuint gl = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(p));
      glDeleteTextures(1, &gl);
    };
    return t;
  };
}
