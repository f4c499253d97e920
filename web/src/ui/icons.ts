import { createElement } from 'react';
import type { IconProps } from '@phosphor-icons/react/lib';
import { PlayIcon } from '@phosphor-icons/react/dist/csr/Play';

// The one icon set of the page: regular weight, current text colour. One
// module per icon, and the build keeps only the weights the page draws
// (regular, and fill for the play symbol; see iconWeights.ts).
export { ArrowDownIcon } from '@phosphor-icons/react/dist/csr/ArrowDown';
export { ArrowRightIcon } from '@phosphor-icons/react/dist/csr/ArrowRight';
export { ArrowUpIcon } from '@phosphor-icons/react/dist/csr/ArrowUp';
export { ArrowUpRightIcon } from '@phosphor-icons/react/dist/csr/ArrowUpRight';
export { ArrowsClockwiseIcon } from '@phosphor-icons/react/dist/csr/ArrowsClockwise';
export { BarbellIcon } from '@phosphor-icons/react/dist/csr/Barbell';
export { ChartBarIcon } from '@phosphor-icons/react/dist/csr/ChartBar';
export { CheckIcon } from '@phosphor-icons/react/dist/csr/Check';
export { CoffeeIcon } from '@phosphor-icons/react/dist/csr/Coffee';
export { GearIcon } from '@phosphor-icons/react/dist/csr/Gear';
export { HouseIcon } from '@phosphor-icons/react/dist/csr/House';
export { PlusIcon } from '@phosphor-icons/react/dist/csr/Plus';
export { SignOutIcon } from '@phosphor-icons/react/dist/csr/SignOut';
export { UploadIcon } from '@phosphor-icons/react/dist/csr/Upload';
export { XIcon } from '@phosphor-icons/react/dist/csr/X';
export { PlayIcon };
export type { IconProps };

/** The play symbol drawn solid, for starting the day. */
export function PlayFilledIcon(props: IconProps) {
  return createElement(PlayIcon, { ...props, weight: 'fill' });
}
