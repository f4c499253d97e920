import type { MouseEvent, ReactNode } from 'react';

export type AppButtonAppearance = 'primary' | 'secondary' | 'destructive';

export interface AppButtonProps {
  appearance?: AppButtonAppearance;
  type?: 'button' | 'submit';
  disabled?: boolean;
  onClick?: (event: MouseEvent<HTMLButtonElement>) => void;
  children?: ReactNode;
  className?: string;
  'aria-label'?: string;
}

// A disabled button stays focusable (aria-disabled) so keyboard users can
// still find it; its clicks, including the implicit one that Enter in a form
// field sends to the default button, are cancelled so nothing is submitted.
export function AppButton({
  appearance = 'secondary',
  type = 'button',
  disabled = false,
  onClick,
  children,
  className,
  'aria-label': ariaLabel,
}: AppButtonProps) {
  const handleClick = (event: MouseEvent<HTMLButtonElement>) => {
    if (disabled) {
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    onClick?.(event);
  };
  return (
    <button
      type={type}
      className={className ? `app-button ${className}` : 'app-button'}
      data-appearance={appearance}
      aria-disabled={disabled ? 'true' : undefined}
      aria-label={ariaLabel}
      onClick={handleClick}
    >
      {children}
    </button>
  );
}
