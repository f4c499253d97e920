// The icon library draws every icon in six weights and ships all six with each
// icon it bundles, while the page draws one or two. This build step rewrites
// each icon's drawings to the weights the page draws, from the library's own
// drawings, so nothing of the icons is copied by hand and nothing else changes.
import { Fragment, isValidElement, type ReactNode } from 'react';
import { pathToFileURL } from 'node:url';
import type { Plugin } from 'vite';

const iconDrawings = /[\\/]@phosphor-icons[\\/]react[\\/]dist[\\/]defs[\\/]([^\\/]+)\.es\.js$/;

function nodeCode(node: ReactNode): string {
  if (!isValidElement<{ children?: ReactNode }>(node)) return JSON.stringify(node ?? null);
  if (typeof node.type !== 'string' && node.type !== Fragment) {
    throw new Error(`An icon drawing holds a component the build cannot copy: ${String(node.type)}`);
  }
  const { children, ...attributes } = node.props;
  const type = node.type === Fragment ? 'r.Fragment' : JSON.stringify(node.type);
  const kids = children === undefined ? [] : Array.isArray(children) ? children : [children];
  const props = Object.keys(attributes).length > 0 ? JSON.stringify(attributes) : 'null';
  return `/* @__PURE__ */ r.createElement(${[type, props, ...kids.map(nodeCode)].join(', ')})`;
}

/** Keeps, of each icon the page imports, only the weights `weightsOf` names for it (by the icon's name, e.g. "Play"). */
export function iconWeights(weightsOf: (icon: string) => readonly string[]): Plugin {
  return {
    name: 'kinetta-icon-weights',
    apply: 'build',
    async load(id) {
      const icon = iconDrawings.exec(id)?.[1];
      if (icon === undefined) return null;
      const drawings = (await import(pathToFileURL(id).href)) as { default: Map<string, ReactNode> };
      const entries = weightsOf(icon).map((weight) => {
        const drawing = drawings.default.get(weight);
        if (drawing === undefined) throw new Error(`${id} has no "${weight}" weight`);
        return `[${JSON.stringify(weight)}, ${nodeCode(drawing)}]`;
      });
      return `import * as r from "react";\nexport default /* @__PURE__ */ new Map([${entries.join(', ')}]);\n`;
    },
  };
}
