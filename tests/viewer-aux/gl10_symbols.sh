#!/usr/bin/env bash
# Fails when a program imports any GL function beyond OpenGL 1.0, or any GLU function
# but gluPerspective and gluLookAt. The window-system binding (glX...) is allowed.
# Usage: gl10_symbols.sh <program>
set -euo pipefail
program="$1"

# The entry points of OpenGL 1.0, as patterns over whole names.
gl10='^gl(Accum|AlphaFunc|Begin|Bitmap|BlendFunc|CallList|CallLists|Clear|ClearAccum|ClearColor|ClearDepth|ClearIndex|ClearStencil|ClipPlane|Color[34](b|d|f|i|s|ub|ui|us)v?|ColorMask|ColorMaterial|CopyPixels|CullFace|DeleteLists|DepthFunc|DepthMask|DepthRange|Disable|DrawBuffer|DrawPixels|EdgeFlagv?|Enable|End|EndList|EvalCoord[12][df]v?|EvalMesh[12]|EvalPoint[12]|FeedbackBuffer|Finish|Flush|Fog[fi]v?|FrontFace|Frustum|GenLists|GetBooleanv|GetClipPlane|GetDoublev|GetError|GetFloatv|GetIntegerv|GetLight[fi]v|GetMap[dfi]v|GetMaterial[fi]v|GetPixelMap(f|ui|us)v|GetPolygonStipple|GetString|GetTexEnv[fi]v|GetTexGen[dfi]v|GetTexImage|GetTexLevelParameter[fi]v|GetTexParameter[fi]v|Hint|Index[dfis]v?|IndexMask|InitNames|IsEnabled|IsList|Light[fi]v?|LightModel[fi]v?|LineStipple|LineWidth|ListBase|LoadIdentity|LoadMatrix[df]|LoadName|LogicOp|Map[12][df]|MapGrid[12][df]|Material[fi]v?|MatrixMode|MultMatrix[df]|NewList|Normal3(b|d|f|i|s)v?|Ortho|PassThrough|PixelMap(f|ui|us)v|PixelStore[fi]|PixelTransfer[fi]|PixelZoom|PointSize|PolygonMode|PolygonStipple|PopAttrib|PopMatrix|PopName|PushAttrib|PushMatrix|PushName|RasterPos[234][dfis]v?|ReadBuffer|ReadPixels|Rect[dfis]v?|RenderMode|Rotate[df]|Scale[df]|Scissor|SelectBuffer|ShadeModel|StencilFunc|StencilMask|StencilOp|TexCoord[1234][dfis]v?|TexEnv[fi]v?|TexGen[dfi]v?|TexImage[12]D|TexParameter[fi]v?|Translate[df]|Vertex[234][dfis]v?|Viewport)$'
glu='^glu(Perspective|LookAt)$'
glx='^glX[A-Za-z]+$'

imports=$(nm -D --undefined-only "$program" | awk '{ print $NF }' | sed 's/@.*//' | grep '^gl' || true)
[ -n "$imports" ] || { echo "FAIL: $program imports no GL function at all" >&2; exit 1; }
beyond=$(printf '%s\n' "$imports" | grep -Ev "$gl10|$glu|$glx" || true)
if [ -n "$beyond" ]; then
  echo "FAIL: $program imports functions beyond OpenGL 1.0 and GLU's perspective and look-at:" >&2
  printf '  %s\n' $beyond >&2
  exit 1
fi
echo "$(printf '%s\n' "$imports" | wc -l) GL imports, all OpenGL 1.0, GLU perspective/look-at or GLX"
