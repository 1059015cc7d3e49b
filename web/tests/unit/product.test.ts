import { describe, expect, it } from 'vitest';
import { PRODUCT_NAME } from '../../src/shared/product';

describe('product identity', () => {
  it('is the name the native side uses for the library window title', () => {
    expect(PRODUCT_NAME).toBe('Tumbleby');
  });
});
