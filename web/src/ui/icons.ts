import { createElement } from 'react';
import { PlayIcon, type IconProps } from '@phosphor-icons/react';

// The one icon set of the page: regular weight, current text colour.
export {
  ArrowDownIcon,
  ArrowRightIcon,
  ArrowUpIcon,
  ArrowUpRightIcon,
  ArrowsClockwiseIcon,
  BarbellIcon,
  ChartBarIcon,
  CheckIcon,
  CoffeeIcon,
  GearIcon,
  HouseIcon,
  PlayIcon,
  PlusIcon,
  SignOutIcon,
  UploadIcon,
  XIcon,
} from '@phosphor-icons/react';
export type { IconProps } from '@phosphor-icons/react';

/** The play symbol drawn solid, for starting the day. */
export function PlayFilledIcon(props: IconProps) {
  return createElement(PlayIcon, { ...props, weight: 'fill' });
}
