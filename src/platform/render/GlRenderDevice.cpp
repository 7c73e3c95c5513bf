// The OpenGL 3.3 core device: lit meshes, camera-facing lines and particles.
//
// Shading: one directional light (half-Lambert wrap so the unlit side of a piece
// still reads), a sky/ground ambient, a soft highlight (off at the Low quality
// level; multisampling follows the level when the window has the buffers). Solid objects first, then
// see-through ones far to near, then lines and particles without depth writes.
// Meshes and textures are uploaded when their version changes and dropped when
// they have not been drawn for a few seconds of frames.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Log.h"
#include "platform/render/GlContext.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"

namespace ludo {
namespace {

// Carries position and normal to world space, where the fragment stage does its lighting.
// uUVTransform packs the texture scale in xy and the offset in zw, so a scale of 2 and an offset
// of 0.5 turn u = 0.25 into 1.0. The attribute locations must match the layout the mesh Upload
// sets.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform vec4 uUVTransform;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUV;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vUV = aUV * uUVTransform.xy + uUVTransform.zw;
  gl_Position = uViewProj * world;
})";

// uLightDir is the direction the light travels, so it is negated, and it is not normalised here:
// the caller must send unit length. The wrap term gives 1.0 facing the light, 0.25 edge-on and
// reaches zero at a cosine of -1/3. Ambient blends by the normal's height: up takes the sky, down
// the ground, sideways half of each. Unlit materials return before emission is added, so for them
// only colour and texture count.
const char* kLitFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUV;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform bool uHasTexture;
uniform bool uUnlit;
uniform sampler2D uTexture;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uEye;
uniform float uSpecular;
out vec4 fragColor;
void main() {
  vec4 base = uColor;
  if (uHasTexture) base *= texture(uTexture, vUV);
  if (uUnlit) { fragColor = base; return; }
  vec3 n = normalize(vNormal);
  vec3 l = -uLightDir;
  float wrap = max(dot(n, l) * 0.75 + 0.25, 0.0);
  vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
  vec3 v = normalize(uEye - vWorld);
  float specular = pow(max(dot(n, normalize(l + v)), 0.0), 32.0) * 0.25 * uSpecular;
  vec3 c = base.rgb * (ambient + uLightColor * wrap) + uLightColor * specular + uEmission;
  fragColor = vec4(c, base.a);
})";

const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUV;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUV;
void main() {
  vColor = aColor;
  vUV = aUV;
  gl_Position = uViewProj * vec4(aPos, 1.0);
})";

const char* kSpriteFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUV;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUV); })";

// One corner as stored in the stream buffer. The constructor describes this layout to GL through
// offsetof, so a new or retyped field needs its attribute changed there and in the sprite shader.
struct SpriteVertex {
  Vector3 pos;
  Color color;
  Vector2 uv;
};

GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error("gl: shader: ", log);
  }
  return s;
}

GLuint Link(const char* vs, const char* fs) {
  GLuint p = glCreateProgram();
  GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Error("gl: program: ", log);
  }
  return p;
}

// Keeps GPU copies of meshes and textures in maps keyed by the scene object's address, and fills
// them lazily while drawing. A frame runs BeginFrame once, then DrawCamera for each camera, and
// ReadPixels afterwards if the picture is wanted.
class GlRenderDevice final : public RenderDevice {
 public:
  explicit GlRenderDevice(std::shared_ptr<GlContext> context) : context_(std::move(context)) {
    lit_ = Link(kLitVertex, kLitFragment);
    sprite_ = Link(kSpriteVertex, kSpriteFragment);
    glGenVertexArrays(1, &streamVao_);
    glGenBuffers(1, &streamVbo_);
    // The vertex array records both the attribute layout and the buffer bound at that moment, so
    // StreamDraw only has to refill streamVbo_ and bind the array again.
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
    glBindVertexArray(0);
    // White for untextured lines; a soft disc for particles.
    white_ = std::make_unique<Texture>(1, 1, Color{1, 1, 1, 1});
    disc_ = std::make_unique<Texture>(32, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Distance from the disc's centre, which lies between texels 15 and 16, as a share of the
        // radius. Alpha is 1 - d * d: nearly 1 at texel (15, 15), while at corner (0, 0) d is
        // about 1.41, giving -1, which the clamp turns into 0.
        float d = std::hypot(x - 15.5f, y - 15.5f) / 15.5f;
        disc_->SetPixel(x, y, Color{1, 1, 1, math::Clamp01(1.0f - d * d)});
      }
    disc_->Apply();
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    multisampleAvailable_ = sampleBuffers > 0;
  }

  // The body runs before the members are destroyed, so context_ still holds the context while the
  // GL objects are deleted.
  ~GlRenderDevice() override {
    for (auto& [k, m] : meshes_) Free(m);
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
    glDeleteBuffers(1, &streamVbo_);
    glDeleteVertexArrays(1, &streamVao_);
    glDeleteProgram(lit_);
    glDeleteProgram(sprite_);
  }

  bool drawsPictures() const override { return true; }
  bool multisampleAvailable() const override { return multisampleAvailable_; }
  bool multisampling() const override { return multisampleAvailable_ && quality_.antiAliasing; }
  std::shared_ptr<void> graphicsContext() override { return context_; }

  void BeginFrame(int width, int height, Color clear) override {
    Timer t(this);
    ++frame_;
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    firstCamera_ = true;
    if (frame_ % 300 == 0) Evict();
  }

  void DrawCamera(const Camera& cam, const SceneDrawList& list) override {
    Timer t(this);
    // A later camera keeps the colours already drawn and clears only the depth, so its objects
    // land on top of the earlier cameras' picture.
    if (!firstCamera_) glClear(GL_DEPTH_BUFFER_BIT);
    firstCamera_ = false;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);  // clockwise seen from the front, in the left-handed scene
    glCullFace(GL_BACK);
    if (multisampling()) glEnable(GL_MULTISAMPLE); else glDisable(GL_MULTISAMPLE);

    Matrix4 viewProj = cam.projectionMatrix() * cam.worldToCameraMatrix();
    Vector3 eye = cam.transform()->position();
    glUseProgram(lit_);
    glUniformMatrix4fv(glGetUniformLocation(lit_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    Vector3 dir = math::Normalize(Vector3(0.35f, -1.0f, 0.45f));
    Color lc{0.85f, 0.82f, 0.78f, 1}, sky{0.42f, 0.45f, 0.52f, 1}, ground{0.22f, 0.2f, 0.18f, 1};
    if (list.light) {
      dir = list.light->transform()->forward();
      float k = list.light->intensity;
      lc = Color{list.light->color.r * k, list.light->color.g * k, list.light->color.b * k, 1};
      sky = list.light->ambientSky;
      ground = list.light->ambientGround;
    }
    glUniform3f(glGetUniformLocation(lit_, "uLightDir"), dir.x, dir.y, dir.z);
    glUniform3f(glGetUniformLocation(lit_, "uLightColor"), lc.r, lc.g, lc.b);
    glUniform3f(glGetUniformLocation(lit_, "uSky"), sky.r, sky.g, sky.b);
    glUniform3f(glGetUniformLocation(lit_, "uGround"), ground.r, ground.g, ground.b);
    glUniform3f(glGetUniformLocation(lit_, "uEye"), eye.x, eye.y, eye.z);
    glUniform1f(glGetUniformLocation(lit_, "uSpecular"), quality_.specular ? 1.0f : 0.0f);
    glUniform1i(glGetUniformLocation(lit_, "uTexture"), 0);

    std::vector<std::pair<float, MeshRenderer*>> seeThrough;
    glDisable(GL_BLEND);
    for (MeshRenderer* r : list.meshes) {
      // Only the material colour's alpha picks the pass, not the texture's: 1.0 draws at once and
      // fills the depth buffer, 0.5 waits for the sorted pass.
      if (r->material.color.a < 0.999f) {
        seeThrough.emplace_back(glm::length(r->transform()->position() - eye), r);
        continue;
      }
      DrawMesh(*r);
    }
    if (!seeThrough.empty()) {
      // Blending depends on order, so the farthest goes first. The distance is taken to each
      // object's position, not to its triangles, so whole objects are ordered.
      std::sort(seeThrough.begin(), seeThrough.end(),
                [](auto& a, auto& b) { return a.first > b.first; });
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // With depth writes off, see-through objects are still hidden by solid ones but do not block
      // each other. Writes come back on right after, as later solid meshes and depth clears rely
      // on them.
      glDepthMask(GL_FALSE);
      for (auto& [d, r] : seeThrough) DrawMesh(*r);
      glDepthMask(GL_TRUE);
    }
    // Comes last because it switches to the sprite program, while DrawMesh sets its uniforms on
    // whichever program is in use and needs that to be lit_.
    DrawSprites(cam, viewProj, list);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  // Uploads the texture if needed and marks it used this frame. A caller that keeps the handle
  // must ask again regularly, or Evict deletes the texture behind it.
  uintptr_t TextureHandle(const Texture& t) override { return Upload(t); }

  // Reads the back buffer, so it must run before the window swaps. Rows run from the bottom up,
  // four bytes per pixel: 640 x 480 fills 1,228,800 bytes. The size is the one given to the last
  // BeginFrame.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) override {
    Timer t(this);
    glFinish();
    w = width_;
    h = height_;
    rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
  }

  void Finish() override {
    Timer t(this);
    glFinish();
  }

  void AddDeviceSeconds(double s) override { deviceSeconds_ += s; }

  double TakeDeviceSeconds() override {
    double s = deviceSeconds_;
    deviceSeconds_ = 0.0;
    return s;
  }

 private:
  // lastUsed is the frame number Evict compares. Version 0 means nothing is uploaded yet, as Mesh
  // versions start at 1.
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
    uint64_t version = 0;
    int64_t lastUsed = 0;
  };
  struct GpuTexture {
    GLuint id = 0;
    uint64_t version = 0;
    int64_t lastUsed = 0;
  };
  // Times the graphics-library work of a call (benchmarks split CPU from GL).
  struct Timer {
    explicit Timer(GlRenderDevice* d) : device(d), start(std::chrono::steady_clock::now()) {}
    // Adds the time on every normal way out of the scope. Timers must not nest, or the inner span
    // would count twice; the private helpers have none.
    ~Timer() {
      device->deviceSeconds_ +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    GlRenderDevice* device;
    std::chrono::steady_clock::time_point start;
  };

  static void Free(GpuMesh& m) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
    glDeleteVertexArrays(1, &m.vao);
  }

  // Runs every 300 frames and drops what was last used more than 300 frames ago. At frame 600 an
  // entry last used at 299 goes, while one last used at 300 stays until the check at 900.
  void Evict() {
    const int64_t old = frame_ - 300;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
      if (it->second.lastUsed < old) {
        Free(it->second);
        it = meshes_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
      if (it->second.lastUsed < old) {
        glDeleteTextures(1, &it->second.id);
        it = textures_.erase(it);
      } else {
        ++it;
      }
    }
  }

  GpuMesh& Upload(const Mesh& mesh) {
    GpuMesh& g = meshes_[&mesh];
    g.lastUsed = frame_;
    if (g.version == mesh.version()) return g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ebo);
    }
    g.version = mesh.version();
    size_t n = mesh.vertices().size();
    // Eight floats per vertex: position, normal, UV. A mesh of 24 vertices gives 192 floats with a
    // stride of 32 bytes. Missing normals become straight up and missing UVs zero, so the layout
    // is the same for each mesh.
    std::vector<float> data(n * 8, 0.0f);
    for (size_t i = 0; i < n; ++i) {
      const Vector3& p = mesh.vertices()[i];
      Vector3 nr = i < mesh.normals().size() ? mesh.normals()[i] : Vector3(0, 1, 0);
      Vector2 uv = i < mesh.uv().size() ? mesh.uv()[i] : Vector2(0.0f);
      float* d = &data[i * 8];
      d[0] = p.x; d[1] = p.y; d[2] = p.z;
      d[3] = nr.x; d[4] = nr.y; d[5] = nr.z;
      d[6] = uv.x; d[7] = uv.y;
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    // The element buffer binding is stored in the vertex array, so g.vao must be bound here;
    // DrawMesh then needs only the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.triangles().size() * sizeof(uint32_t)),
                 mesh.triangles().data(), GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(mesh.triangles().size());
    return g;
  }

  // Filter and wrap settings are read only during an upload, so changing them takes effect once
  // the texture's version changes. An upload leaves the texture bound on the active unit, so
  // DrawMesh and StreamDraw choose unit 0 beforehand.
  GLuint Upload(const Texture& t) {
    GpuTexture& g = textures_[&t];
    g.lastUsed = frame_;
    if (g.id && g.version == t.version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    g.version = t.version();
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t.pixels().data());
    bool point = t.filterMode == FilterMode::Point;
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return g.id;
  }

  void DrawMesh(MeshRenderer& r) {
    const Mesh& mesh = *r.sharedMesh;
    if (mesh.triangles().empty()) return;
    GpuMesh& g = Upload(mesh);
    Matrix4 model = r.transform()->localToWorldMatrix();
    // The inverse transpose keeps normals perpendicular under uneven scale. With scale (2, 1, 1)
    // the normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the stretched tangent (2,
    // -1, 0).
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    const Material& m = r.material;
    glUniformMatrix4fv(glGetUniformLocation(lit_, "uModel"), 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(glGetUniformLocation(lit_, "uNormalMatrix"), 1, GL_FALSE,
                       glm::value_ptr(normalMatrix));
    glUniform4f(glGetUniformLocation(lit_, "uColor"), m.color.r, m.color.g, m.color.b, m.color.a);
    glUniform3f(glGetUniformLocation(lit_, "uEmission"), m.emission.r, m.emission.g, m.emission.b);
    glUniform4f(glGetUniformLocation(lit_, "uUVTransform"), m.mainTextureScale.x,
                m.mainTextureScale.y, m.mainTextureOffset.x, m.mainTextureOffset.y);
    glUniform1i(glGetUniformLocation(lit_, "uUnlit"), m.unlit ? 1 : 0);
    glUniform1i(glGetUniformLocation(lit_, "uHasTexture"), m.mainTexture ? 1 : 0);
    if (m.mainTexture) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, Upload(*m.mainTexture));
    }
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
  }

  // Takes the corners in order around the edge and splits the quad along a-c into two triangles,
  // six vertices in all.
  static void Quad(std::vector<SpriteVertex>& out, const SpriteVertex& a, const SpriteVertex& b,
                   const SpriteVertex& c, const SpriteVertex& d) {
    out.insert(out.end(), {a, b, c, a, c, d});
  }

  void StreamDraw(const std::vector<SpriteVertex>& verts, const Texture& tex) {
    if (verts.empty()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Upload(tex));
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(SpriteVertex)),
                 verts.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
  }

  void DrawSprites(const Camera& cam, const Matrix4& viewProj, const SceneDrawList& list) {
    if (list.lines.empty() && list.particles.empty()) return;
    glUseProgram(sprite_);
    glUniformMatrix4fv(glGetUniformLocation(sprite_, "uViewProj"), 1, GL_FALSE,
                       glm::value_ptr(viewProj));
    glUniform1i(glGetUniformLocation(sprite_, "uTexture"), 0);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    Vector3 eye = cam.transform()->position();
    Vector3 camForward = cam.transform()->forward();

    std::vector<SpriteVertex> verts;
    for (LineRenderer* line : list.lines) {
      std::vector<Vector3> pts = line->WorldPositions();
      size_t n = pts.size();
      // Writing i + 1 < n keeps the unsigned count from wrapping at zero points, and a single
      // point draws nothing, which also avoids dividing by n - 1 = 0.
      for (size_t i = 0; i + 1 < n; ++i) {
        float t0 = static_cast<float>(i) / static_cast<float>(n - 1);
        float t1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
        // Unit vector across the line at point k, perpendicular to both line and view so the
        // ribbon faces the camera. The tangent spans both neighbours, or one at an end, so two
        // segments get the same edge at their shared point. An orthographic camera looks along one
        // direction everywhere, hence camForward.
        auto side = [&](size_t k) {
          Vector3 tangent = pts[std::min(k + 1, n - 1)] - pts[k > 0 ? k - 1 : 0];
          Vector3 view = cam.orthographic ? camForward : pts[k] - eye;
          Vector3 s = math::Normalize(glm::cross(tangent, view));
          return s;
        };
        // Half widths, as the ribbon extends to both sides. With five points, widths 0.4 to 0 and
        // i = 1, t runs from 0.25 to 0.5 and the halves are 0.15 and 0.1.
        float w0 = math::Lerp(line->startWidth, line->endWidth, t0) * 0.5f;
        float w1 = math::Lerp(line->startWidth, line->endWidth, t1) * 0.5f;
        Color c0 = math::Lerp(line->startColor, line->endColor, t0);
        Color c1 = math::Lerp(line->startColor, line->endColor, t1);
        Vector3 s0 = side(i) * w0, s1 = side(i + 1) * w1;
        Quad(verts, {pts[i] - s0, c0, {0, 0}}, {pts[i] + s0, c0, {0, 1}},
             {pts[i + 1] + s1, c1, {1, 1}}, {pts[i + 1] - s1, c1, {1, 0}});
      }
    }
    StreamDraw(verts, *white_);

    Vector3 right = cam.transform()->right(), up = cam.transform()->up();
    for (ParticleSystem* ps : list.particles) {
      verts.clear();
      glBlendFunc(GL_SRC_ALPHA, ps->additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      for (const auto& p : ps->particles()) {
        Color c = ps->ColorAt(p);
        Vector3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
        Quad(verts, {p.position - r - u, c, {0, 0}}, {p.position - r + u, c, {0, 1}},
             {p.position + r + u, c, {1, 1}}, {p.position + r - u, c, {1, 0}});
      }
      StreamDraw(verts, ps->texture ? *ps->texture : *disc_);
    }
    // The next camera's depth clear would do nothing with the mask left off.
    glDepthMask(GL_TRUE);
  }

  std::shared_ptr<GlContext> context_;
  GLuint lit_ = 0, sprite_ = 0, streamVao_ = 0, streamVbo_ = 0;
  std::unique_ptr<Texture> white_, disc_;
  // An address can be reused after a mesh dies; the new mesh's unique version differs from the
  // stored one, so it is uploaded afresh.
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Texture*, GpuTexture> textures_;
  int64_t frame_ = 0;
  int width_ = 1, height_ = 1;
  bool firstCamera_ = true;
  bool multisampleAvailable_ = false;
  double deviceSeconds_ = 0.0;
};

}  // namespace

// The constructor compiles shaders at once, so the context must already be current on the calling
// thread.
std::unique_ptr<RenderDevice> CreateGlRenderDevice(std::shared_ptr<GlContext> context) {
  return std::make_unique<GlRenderDevice>(std::move(context));
}

}  // namespace ludo
