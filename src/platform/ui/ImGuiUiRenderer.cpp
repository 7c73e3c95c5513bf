// Draws the widget commands with Dear ImGui's draw lists and its OpenGL 3 backend,
// in DejaVu Sans (regular and bold). Our pixels count y up from the bottom; ImGui's
// count down from the top, so every y is flipped here.
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cfloat>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UiSystem.h"

namespace ludo {
namespace {

const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Both faces are loaded at this size; measuring and drawing then scale them to each run's own
// size.
constexpr float kAtlasSize = 48.0f;

ImU32 ToColor(Color c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

class ImGuiUiRenderer final : public UiRenderer {
 public:
  explicit ImGuiUiRenderer(RenderDevice& device) : device_(device), keep_(device.graphicsContext()) {
    IMGUI_CHECKVERSION();
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Inclusive first and last code points in pairs, ended by 0. ImGui keeps the pointer until the
    // atlas is built, so the array must outlive the constructor and is static.
    static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2022, 0x2022, 0};
    regular_ = io.Fonts->AddFontFromFileTTF(kRegular, kAtlasSize, nullptr, kRanges);
    bold_ = io.Fonts->AddFontFromFileTTF(kBold, kAtlasSize, nullptr, kRanges);
    if (!regular_) {
      Log::Warning("ui: DejaVu Sans not found; using ImGui's built-in font");
      regular_ = io.Fonts->AddFontDefault();
    }
    // This has to follow the fallback above: a missing bold face takes whatever regular_ ended up
    // as.
    if (!bold_) bold_ = regular_;
    ImGui_ImplOpenGL3_Init("#version 330 core");
  }

  ~ImGuiUiRenderer() override {
    // ImGui calls act on a global current context, so ours is selected first. The backend keeps
    // its data in that context and must be shut down before it is destroyed.
    ImGui::SetCurrentContext(ctx_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(ctx_);
  }

  void Draw(const std::vector<UiDrawCommand>& commands, int width, int height,
            float dt) override {
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    // ImGui expects a positive time step, so a frame with dt 0 is passed as 0.0001 s.
    io.DeltaTime = std::max(dt, 1e-4f);
    height_ = static_cast<float>(height);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // The background list covers the whole display and needs no ImGui window around the commands.
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    for (const UiDrawCommand& c : commands) DrawOne(*dl, c);
    ImGui::Render();
    // Only the hand-over to OpenGL is timed and reported to the device; building the draw lists
    // above is not counted.
    auto start = std::chrono::steady_clock::now();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    device_.AddDeviceSeconds(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }

 private:
  // With height_ 960, y 0 becomes 960 and y 960 becomes 0. Draw sets height_ before it converts
  // any command.
  ImVec2 P(float x, float y) const { return ImVec2(x, height_ - y); }

  void DrawOne(ImDrawList& dl, const UiDrawCommand& c) {
    const Rect& r = c.rect;
    switch (c.kind) {
      case UiDrawCommand::Box:
        // ImGui takes the upper-left corner first, which in our upward y is (x, yMax).
        dl.AddRectFilled(P(r.x, r.yMax()), P(r.xMax(), r.y), ToColor(c.color), c.rounding);
        break;
      case UiDrawCommand::Picture: {
        auto id = reinterpret_cast<ImTextureID>(device_.TextureHandle(*c.texture));
        // Our texture rows start at the bottom (v up): the top of the picture is v max.
        dl.AddImage(id, P(r.x, r.yMax()), P(r.xMax(), r.y), ImVec2(c.uv.x, c.uv.yMax()),
                    ImVec2(c.uv.xMax(), c.uv.y), ToColor(c.color));
        break;
      }
      case UiDrawCommand::Triangle:
        dl.AddTriangleFilled(P(c.a.x, c.a.y), P(c.b.x, c.b.y), P(c.c.x, c.c.y), ToColor(c.color));
        break;
      case UiDrawCommand::Stroke: {
        ImVec2 pts[3] = {P(c.a.x, c.a.y), P(c.b.x, c.b.y), P(c.c.x, c.c.y)};
        // For a stroke the rounding field carries the line thickness. Flags of 0 leave the path
        // open, so the third point is not joined to the first.
        dl.AddPolyline(pts, 3, ToColor(c.color), 0, c.rounding);
        break;
      }
      case UiDrawCommand::Disc:
        // A disc has its centre in a and its radius in b.x.
        dl.AddCircleFilled(P(c.a.x, c.a.y), c.b.x, ToColor(c.color), 32);
        break;
      case UiDrawCommand::Label:
        DrawLabel(dl, c);
        break;
    }
  }

  // The run pointer refers into the command's own runs, so pieces must not outlive the command
  // being drawn.
  struct Piece {
    std::string text;
    const TextRun* run;
    float width;
  };
  struct Line {
    std::vector<Piece> pieces;
    float width = 0, height = 0;
  };

  ImFont* FontOf(const TextRun& r) const { return r.bold ? bold_ : regular_; }
  float Width(const TextRun& r, const std::string& s) const {
    return FontOf(r)->CalcTextSizeA(r.size, FLT_MAX, 0.0f, s.c_str()).x;
  }

  // Words flow into lines of the rectangle's width (when wrapping); '\n' breaks.
  void DrawLabel(ImDrawList& dl, const UiDrawCommand& c) {
    std::vector<Line> lines(1);
    auto place = [&](const TextRun& run, const std::string& word) {
      float w = Width(run, word);
      Line& line = lines.back();
      // The half unit absorbs rounding: at width 100, a line of 60 still takes a word of 40.4 but
      // not one of 40.6. A word too wide for the rectangle stays whole on its own line, and a
      // space never causes a break.
      if (c.wrap && line.width > 0 && line.width + w > c.rect.width + 0.5f && word != " ") {
        lines.emplace_back();
      }
      // Fetched again because emplace_back may have moved the lines, which leaves the earlier
      // reference dangling.
      Line& cur = lines.back();
      if (cur.pieces.empty() && word == " ") return;  // no space at a line start
      cur.pieces.push_back({word, &run, w});
      cur.width += w;
      cur.height = std::max(cur.height, run.size);
    };
    for (const TextRun& run : c.runs) {
      std::string word;
      for (char ch : run.text) {
        if (ch == '\n') {
          if (!word.empty()) place(run, word);
          word.clear();
          // Gives a blank line the height of the run that holds the newline, so it still takes up
          // space.
          lines.back().height = std::max(lines.back().height, run.size);
          lines.emplace_back();
        } else if (ch == ' ') {
          if (!word.empty()) place(run, word);
          word.clear();
          place(run, " ");
        } else {
          word.push_back(ch);
        }
      }
      // A word ends with its run, so a style change inside a word makes two pieces that wrapping
      // may separate.
      if (!word.empty()) place(run, word);
    }
    float total = 0;
    for (auto& l : lines) {
      // A line still without height, such as the one after a final newline, takes the first run's
      // size.
      if (l.height == 0 && !c.runs.empty()) l.height = c.runs.front().size;
      total += l.height * 1.15f;
    }
    // The alignment value is read as a three by three grid, row by row: 5 gives col 2 and row 1,
    // the middle right.
    int a = static_cast<int>(c.alignment);
    int col = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    float top = c.rect.yMax();
    // With y up, a rectangle at y 100 of height 60 and text of total 20 gives top 140; the text
    // then spans 140 to 120, centred on 130.
    if (row == 1) top = c.rect.y + (c.rect.height + total) * 0.5f;
    if (row == 2) top = c.rect.y + total;
    dl.PushClipRect(P(c.rect.x - 2, c.rect.yMax() + 2), P(c.rect.xMax() + 2, c.rect.y - 2), true);
    for (const Line& l : lines) {
      float x = c.rect.x;
      if (col == 1) x += (c.rect.width - l.width) * 0.5f;
      if (col == 2) x += c.rect.width - l.width;
      float lineH = l.height * 1.15f;
      for (const Piece& p : l.pieces) {
        // Pieces of one line share a baseline: smaller text sits lower in the box.
        float y = top - (lineH - p.run->size) * 0.5f - (l.height - p.run->size) * 0.5f;
        // In a line of height 20, lineH is 23: size 20 starts 1.5 below top and size 10 starts
        // 11.5 below, so both boxes end at 21.5.
        dl.AddText(FontOf(*p.run), p.run->size, P(x, y), ToColor(p.run->color), p.text.c_str());
        x += p.width;
      }
      top -= lineH;
    }
    dl.PopClipRect();
  }

  RenderDevice& device_;
  // Shares ownership of the graphics context. Members are released after the destructor's body, so
  // the context is still held while the backend shuts down.
  std::shared_ptr<void> keep_;
  ImGuiContext* ctx_ = nullptr;
  ImFont* regular_ = nullptr;
  ImFont* bold_ = nullptr;
  float height_ = 1;
};

}  // namespace

std::unique_ptr<UiRenderer> CreateImGuiUiRenderer(RenderDevice& device) {
  // A device that draws no pictures yields null, and the caller must accept having no renderer.
  if (!device.drawsPictures()) return nullptr;
  return std::make_unique<ImGuiUiRenderer>(device);
}

}  // namespace ludo
