// What every document of one render call shares: the style resolver over the joined CSS and the page templates.
#pragma once

#include "page_template/page_template.h"
#include "style/cascade/resolver.h"

namespace vellora {

// Built by Vellora::build_render_context and never changed afterwards; workers of a batch read it at once.
struct RenderContext {
  style::StyleResolver resolver;
  page_template::PageTemplates page_templates;
};

}  // namespace vellora
