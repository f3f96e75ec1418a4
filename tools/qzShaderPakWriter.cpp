/*
 * Assembles shader sources into bytecode with MojoShader, keeps the programs by name, and packs
 * them together with a list of the vertex and pixel names of the slots. AddStandardShaders walks
 * the flag combinations, asks qzShaderTable for the slot of each, and builds and assigns a program
 * pair; slots left over get a plain pair. AddPlainShaders instead points every slot at one small
 * built-in pair. Write packs what has been collected so far, so it comes after either of them.
 */
#include "tools/qzShaderPakWriter.h"

#include <mojoshader/mojoshader.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/render/qzShaderTable.h"
#include "tools/qzPakWriter.h"

namespace {

bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    // An empty file still counts as read: inserting no characters only sets a fail state on out,
    // and the text stays empty.
    out << in.rdbuf();
    *text = out.str();
    return true;
}

// Taking an int lets the bool flags through as "0" or "1", the form the defines need.
std::string Number(int value) {
    return std::to_string(value);
}

} // namespace

bool qzShaderPakWriter::Assemble(const std::string& fileName, const std::string& source,
                                 const Defines& defines, std::vector<uint8_t>* bytecode, std::string* error) {
    std::vector<MOJOSHADER_preprocessorDefine> defs;
    // The entries only point into the strings of defines, which outlive the assemble call.
    for (const auto& [name, value] : defines) defs.push_back({name.c_str(), value.c_str()});
    // Relative addressing needs a constant table that says which registers form the array: for vertex
    // shaders, the whole constant file.
    MOJOSHADER_symbol constants{};
    constants.name = "constants";
    constants.register_set = MOJOSHADER_SYMREGSET_FLOAT4;
    constants.register_index = 0;
    constants.register_count = 256;
    constants.info.parameter_class = MOJOSHADER_SYMCLASS_VECTOR;
    constants.info.parameter_type = MOJOSHADER_SYMTYPE_FLOAT;
    constants.info.rows = 1;
    constants.info.columns = 4;
    constants.info.elements = 256;
    // The ending alone decides whether the constant table is passed. The size test comes first
    // because size() - 4 would wrap around for a shorter name.
    const bool vertex = fileName.size() >= 4 && fileName.compare(fileName.size() - 4, 4, ".vsh") == 0;
    const MOJOSHADER_parseData* data = MOJOSHADER_assemble(
        fileName.c_str(), source.data(), unsigned(source.size()), nullptr, 0, vertex ? &constants : nullptr,
        vertex ? 1 : 0, defs.data(), unsigned(defs.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
    // A run without errors still fails when it yields no bytes, so that no empty program gets
    // stored.
    bool ok = data->error_count == 0 && data->output && data->output_len > 0;
    if (ok) {
        // The bytes belong to data and are copied before it is freed. On failure bytecode keeps
        // its old content.
        bytecode->assign(data->output, data->output + data->output_len);
    } else if (error) {
        std::string text;
        for (int i = 0; i < data->error_count; ++i) {
            const MOJOSHADER_error& e = data->errors[i];
            text += (e.filename ? std::string(e.filename) : fileName) + ":" + Number(e.error_position) +
                    ": " + (e.error ? e.error : "?") + "\n";
        }
        *error = text.empty() ? fileName + ": no output\n" : text;
    }
    // Has to wait until the output and the messages have been copied, as both live in data.
    MOJOSHADER_freeParseData(data);
    return ok;
}

void qzShaderPakWriter::AddShader(const std::string& name, std::vector<uint8_t> bytecode) {
    m_shaders.emplace(name, std::move(bytecode));
}

void qzShaderPakWriter::SetSlot(uint32_t slot, const std::string& vertexName, const std::string& pixelName) {
    // Does not mark the slot as assigned, so a later Assign may still replace these names.
    if (slot < kSlotCount) m_slots[slot] = {vertexName, pixelName};
}

std::vector<uint8_t> qzShaderPakWriter::InitStrings() const {
    std::vector<uint8_t> out;
    // No slot number is stored, so a reader can tell the names apart only by their order: vertex
    // name, then pixel name, slot after slot.
    for (const auto& [vertexName, pixelName] : m_slots) {
        for (const std::string* name : {&vertexName, &pixelName}) {
            // The length byte counts the zero; longer names cannot be written.
            const size_t length = name->size() < 254 ? name->size() : 254;
            // The cap of 254 keeps the count at 255 or less, which fits one byte. "a.vso" is
            // written as 6, its five characters and 0; an empty name as 1 and 0.
            out.push_back(uint8_t(length + 1));
            out.insert(out.end(), name->begin(), name->begin() + std::ptrdiff_t(length));
            out.push_back(0);
        }
    }
    return out;
}

std::vector<uint8_t> qzShaderPakWriter::Write() const {
    qzPakWriter pak;
    // Programs are kept under bare names while Assign puts prefixed names in the slots; adding the
    // prefix here makes the entries match the list.
    for (const auto& [name, bytes] : m_shaders) pak.Add(kPakPrefix + name, bytes);
    pak.Add(kListName, InitStrings());
    return pak.Write();
}

bool qzShaderPakWriter::WriteFile(const char* path) const {
    const std::vector<uint8_t> bytes = Write();
    // Tested before the file is opened, because "wb" would empty an existing file.
    if (bytes.empty()) return false;
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closes the file even after a short write; a failure to flush the last bytes also gives
    // false.
    return std::fclose(file) == 0 && written;
}

bool qzShaderPakWriter::AddPlainShaders() {
    std::vector<uint8_t> vs, ps;
    // The vertex program multiplies the position by the matrix in c0 to c3, and the pixel program
    // returns constant c0. Both are assembled before either is added, so a failure leaves the
    // writer as it was.
    if (!Assemble("plain.vsh", "vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\n", {}, &vs, nullptr) ||
        !Assemble("plain.psh", "ps_2_0\nmov oC0, c0\n", {}, &ps, nullptr))
        return false;
    AddShader("plain.vso", std::move(vs));
    AddShader("plain.pso", std::move(ps));
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        SetSlot(slot, std::string(kPakPrefix) + "plain.vso", std::string(kPakPrefix) + "plain.pso");
    return true;
}

bool qzShaderPakWriter::Build(const std::string& sourceFolder, const std::string& file,
                              const Defines& defines, const std::string& name, std::string* error) {
    // The name stands for the source file and its defines together. Two variants under one name
    // would share whichever was built first, so callers put into the name what changes the
    // program.
    if (HasShader(name)) return true;
    std::string source;
    if (!ReadText(sourceFolder + "/" + file, &source)) {
        if (error) *error = "cannot read " + sourceFolder + "/" + file + "\n";
        return false;
    }
    std::vector<uint8_t> bytecode;
    if (!Assemble(file, source, defines, &bytecode, error)) return false;
    AddShader(name, std::move(bytecode));
    return true;
}

bool qzShaderPakWriter::Assign(uint32_t slot, const std::string& vertexName, const std::string& pixelName,
                               std::string* error) {
    const std::string vs = kPakPrefix + vertexName, ps = kPakPrefix + pixelName;
    // Several flag combinations may lead to one slot, so naming it again with the same pair is
    // fine. A different pair means that two draws expect different programs there, and that stops
    // the build.
    if (m_assigned[slot] && m_slots[slot] != std::make_pair(vs, ps)) {
        if (error)
            *error = "slot " + Number(int(slot)) + " named twice: " + vertexName + " / " + pixelName + "\n";
        return false;
    }
    // Lets the last pass of AddStandardShaders tell which slots are still without a pair.
    m_assigned[slot] = true;
    m_slots[slot] = {vs, ps};
    return true;
}

bool qzShaderPakWriter::AddStandardShaders(const std::string& src, std::string* error) {
    using T = qzShaderTable;
    // The loops below count through the flag combinations as bit patterns, and this reads one flag
    // out of the counter.
    auto flag = [](uint32_t bits, int bit) { return ((bits >> bit) & 1) != 0; };
    auto pair = [&](int32_t slot, const std::string& vsFile, const Defines& vsDefines,
                    const std::string& vsName, const std::string& psFile, const Defines& psDefines,
                    const std::string& psName) {
        // The order matters: the sign is tested before the cast to unsigned, and the slot gets its
        // names only once both programs exist. A negative slot gives false without an error text.
        return slot >= 0 && Build(src, vsFile, vsDefines, vsName, error) &&
               Build(src, psFile, psDefines, psName, error) && Assign(uint32_t(slot), vsName, psName, error);
    };

    // Sprite quads. The scene-layer flag changes nothing in the program: both layers share it.
    for (uint32_t bits = 0; bits < 1024; ++bits) {
        const bool lit = flag(bits, 8), pageBounds = flag(bits, 3);
        const bool l1 = flag(bits, 7), l2 = flag(bits, 6), l3 = flag(bits, 5), l4 = flag(bits, 4);
        const bool f4 = flag(bits, 2), f5 = flag(bits, 1), f6 = flag(bits, 0);
        const int32_t slot = T::SelectSprite(flag(bits, 9), lit, l1, l2, l3, l4, pageBounds, f4, f5, f6);
        // A negative slot means the table has nothing for this combination, which is no error
        // here.
        if (slot < 0) continue;
        // The programs depend on how many lights are on, not on which: l1 with l3 and l2 with l4
        // both give "_l2".
        const int lights = int(l1) + l2 + l3 + l4;
        // The first flag set wins, so f4 together with f6 gives format 4.
        const int format = f4 ? 4 : f5 ? 5 : f6 ? 6 : 0;
        std::string vsName = "sprite";
        if (lit) vsName += "_lit";
        if (lights) vsName += "_l" + Number(lights);
        if (pageBounds) vsName += "_pb";
        // Lighting is not among the pixel defines and so stays out of this name. For example bits
        // 458 (lit, l1, l2, page bounds, f5) name "sprite_lit_l2_pb.vso" and "sprite_f5_pb.pso".
        std::string psName = "sprite";
        if (format) psName += "_f" + Number(format);
        if (pageBounds) psName += "_pb";
        if (!pair(slot, "sprite.vsh",
                  {{"LIT", Number(lit)}, {"LIGHTS", Number(lights)}, {"PAGE_BOUNDS", Number(pageBounds)}},
                  vsName + ".vso", "sprite.psh",
                  {{"FORMAT", Number(format)}, {"PAGE_BOUNDS", Number(pageBounds)}}, psName + ".pso"))
            return false;
    }

    // Lightning ribbons and particle sprites: lighting and the particle layer change nothing in the
    // programs (the particle draws send no light registers).
    auto particlePixel = [](bool blend, bool alone) {
        Defines d = {{"BLEND", Number(blend)}, {"ALONE", Number(alone)}};
        return d;
    };
    for (uint32_t bits = 0; bits < 16; ++bits) {
        const bool blend = flag(bits, 3), alone = flag(bits, 2);
        // The two lowest bits go only to the table: they may change the slot but not the programs.
        const int32_t slot = T::SelectParticleA(blend, alone, flag(bits, 1), flag(bits, 0));
        if (slot < 0) continue;
        Defines ps = particlePixel(blend, alone);
        // Ribbons and particles share the source particle.psh. This define and the different name
        // prefix keep their programs apart, as Build reuses by name.
        ps.push_back({"RIBBON", "1"});
        const std::string psName = std::string("ribbon") +
                                   (blend   ? "_blend"
                                    : alone ? "_alone"
                                            : "") +
                                   ".pso";
        if (!pair(slot, "lightning.vsh", {}, "lightning.vso", "particle.psh", ps, psName)) return false;
    }
    for (uint32_t bits = 0; bits < 32; ++bits) {
        const bool pass1 = flag(bits, 4), blend = flag(bits, 3), alone = flag(bits, 2);
        const int32_t slot = T::SelectParticleB(pass1, blend, alone, flag(bits, 1), flag(bits, 0));
        if (slot < 0) continue;
        Defines ps = particlePixel(blend, alone);
        ps.push_back({"RIBBON", "0"});
        const std::string psName = std::string("particle") +
                                   (blend   ? "_blend"
                                    : alone ? "_alone"
                                            : "") +
                                   ".pso";
        // The pass changes only the vertex program; both passes use the same pixel programs.
        if (!pair(slot, "particle.vsh", {{"PASS1", Number(pass1)}},
                  pass1 ? "particle_pass1.vso" : "particle.vso", "particle.psh", ps, psName))
            return false;
    }

    // Meshes.
    for (uint32_t bits = 0; bits < 256; ++bits) {
        const bool skinned = flag(bits, 7), extra = flag(bits, 6), fog = flag(bits, 1), uv = flag(bits, 0);
        const bool l1 = flag(bits, 5), l2 = flag(bits, 4), l3 = flag(bits, 3), l4 = flag(bits, 2);
        const int32_t slot = T::SelectMesh(skinned, extra, l1, l2, l3, l4, fog, uv);
        if (slot < 0) continue;
        const int lights = int(l1) + l2 + l3 + l4;
        // Each vertex define shows up in the name, with lights as a count. Bits 178 (skinned, l1,
        // l2, fog) give "mesh_skin_l2_fog.vso" with "mesh_fog.pso", since the pixel program
        // depends on fog alone.
        std::string vsName = "mesh";
        if (skinned) vsName += "_skin";
        if (extra) vsName += "_extra";
        if (lights) vsName += "_l" + Number(lights);
        if (fog) vsName += "_fog";
        if (uv) vsName += "_uv";
        if (!pair(slot, "mesh.vsh",
                  {{"SKINNED", Number(skinned)},
                   {"EXTRA", Number(extra)},
                   {"LIGHTS", Number(lights)},
                   {"FOG", Number(fog)},
                   {"UV_TRANSFORM", Number(uv)}},
                  vsName + ".vso", "mesh.psh", {{"FOG", Number(fog)}}, fog ? "mesh_fog.pso" : "mesh.pso"))
            return false;
    }

    // Post pass composite: effect bits 3 and 4 have no program of their own.
    for (uint32_t bits = 0; bits < 64; ++bits) {
        const bool dof = flag(bits, 5), bloom = flag(bits, 4), aa = flag(bits, 3), warp = flag(bits, 1);
        // Negative slots are not skipped here, unlike above: one would make pair fail and end the
        // build. Bits 2 and 0 reach only the table, so their four combinations share a pixel
        // program.
        const int32_t slot = T::SelectPost(dof, bloom, aa, flag(bits, 2), warp, flag(bits, 0));
        std::string psName = "post";
        if (dof) psName += "_dof";
        if (bloom) psName += "_bloom";
        if (aa) psName += "_aa";
        if (warp) psName += "_warp";
        if (!pair(
                slot, "post.vsh", {}, "post.vso", "post.psh",
                {{"DOF", Number(dof)}, {"BLOOM", Number(bloom)}, {"AA", Number(aa)}, {"WARP", Number(warp)}},
                psName + ".pso"))
            return false;
    }

    // Fixed slots.
    struct Fixed {
        // One row holds the arguments of one pair call, in the same order.
        int32_t slot;
        const char* vsFile;
        Defines vsDefines;
        const char* vsName;
        const char* psFile;
        Defines psDefines;
        const char* psName;
    };
    // Rows may share programs: both text rows use text.vso, and the blur rows reuse the post.vso
    // built for the composite. Build returns early for a name it already has, so a shared name
    // must come with the same file and defines.
    const Fixed fixed[] = {
        {T::kSlot_PostCopy, "downsample.vsh", {}, "downsample.vso", "downsample.psh", {}, "downsample.pso"},
        {T::kSlot_Fade, "fade.vsh", {}, "fade.vso", "fade.psh", {}, "fade.pso"},
        {T::kSlot_Text, "text.vsh", {}, "text.vso", "text.psh", {{"CLIPPED", "0"}}, "text.pso"},
        {T::kSlot_TextClipped,
         "text.vsh",
         {},
         "text.vso",
         "text.psh",
         {{"CLIPPED", "1"}},
         "text_clipped.pso"},
        {T::kSlot_BlurHorizontal, "post.vsh", {}, "post.vso", "blur.psh", {{"VERTICAL", "0"}}, "blur_h.pso"},
        {T::kSlot_BlurVertical, "post.vsh", {}, "post.vso", "blur.psh", {{"VERTICAL", "1"}}, "blur_v.pso"},
        {T::kSlot_Movie, "movie.vsh", {}, "movie.vso", "movie.psh", {}, "movie.pso"},
        {T::kSlot_FinalBlit, "blit.vsh", {}, "blit.vso", "blit.psh", {{"BRIGHTNESS", "0"}}, "blit.pso"},
        {T::kSlot_FinalBlitBrightness,
         "blit.vsh",
         {},
         "blit.vso",
         "blit.psh",
         {{"BRIGHTNESS", "1"}},
         "blit_brightness.pso"},
        {T::kSlot_UINode, "uinode.vsh", {}, "uinode.vso", "uinode.psh", {}, "uinode.pso"},
        {T::kSlot_Sprite2D, "sprite2d.vsh", {}, "sprite2d.vso", "sprite2d.psh", {}, "sprite2d.pso"},
    };
    // A fixed slot that a loop above has already named passes only with the same pair.
    for (const Fixed& f : fixed)
        if (!pair(f.slot, f.vsFile, f.vsDefines, f.vsName, f.psFile, f.psDefines, f.psName)) return false;

    // Everything no draw selects.
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        if (!m_assigned[slot] &&
            !pair(int32_t(slot), "plain.vsh", {}, "plain.vso", "plain.psh", {}, "plain.pso"))
            return false;
    // The plain pass has to run last: a slot given the plain pair too early would make the Assign
    // of its real pair fail.
    return true;
}
